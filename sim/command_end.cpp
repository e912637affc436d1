/*
 * Tracks an incoming command byte by byte with a small state machine. feed() passes each byte to
 * step() until the root element closes. step() keeps the element depth, the open attribute quote,
 * the byte before inside a start tag and the last two bytes, so that "/>", quoted '>' and the ends
 * of comments, character data, declarations and processing instructions are told apart. No byte is
 * read twice and nothing is buffered.
 */
#include "sim/command_end.h"

namespace ts::sim {
namespace {

constexpr std::string_view kCommentOpen = "--";
constexpr std::string_view kCDataOpen = "[CDATA[";

}  // namespace

bool CommandEnd::feed(std::string_view bytes) {
    for (char c : bytes) {
        // Bytes after the root has closed are not looked at, and feed() still returns true for
        // them.
        if (state_ == State::Done) break;
        step(c);
    }
    return complete();
}

void CommandEnd::step(char c) {
    // The two bytes before this one, for the ends "-->", "]]>" and "?>".
    const char last = tail_[1], beforeLast = tail_[0];
    tail_[0] = last;
    tail_[1] = c;

    switch (state_) {
        case State::Text:
            if (c == '<') state_ = State::Open;
            break;
        case State::Open:
            if (c == '/') {
                state_ = State::EndTag;
            } else if (c == '?') {
                state_ = State::Instruction;
                tail_[0] = tail_[1] = 0;  // the '?' of "<?" ends nothing
            } else if (c == '!') {
                state_ = State::Bang;
                bangLength_ = 0;
            } else {
                state_ = State::StartTag;
                // Keeps the first byte of the name, so a later '>' checks for a '/' just before
                // it.
                previous_ = c;
            }
            break;
        case State::StartTag:
            if (c == '\'' || c == '"') {
                quote_ = c;
                state_ = State::Quoted;
            } else if (c == '>') {
                // previous_ is the closing quote after a value, so "<A B='/'>" is not taken as
                // self-closing.
                const bool selfClosing = previous_ == '/';
                if (!selfClosing) ++depth_;
                // A self-closing root leaves depth_ at 0 and ends the command at once. For "<OK/>"
                // the '>' sees previous_ '/', depth_ stays 0, and the state becomes Done.
                state_ = depth_ <= 0 ? State::Done : State::Text;
            }
            previous_ = c;
            break;
        case State::Quoted:
            if (c == quote_) {
                state_ = State::StartTag;
                previous_ = c;
            }
            break;
        case State::EndTag:
            // In "<A><B/></A>", depth_ is 1 after "<A>", "<B/>" leaves it at 1, and "</A>" brings
            // it to 0, which is Done.
            if (c == '>') state_ = --depth_ <= 0 ? State::Done : State::Text;
            break;
        case State::Bang: {
            // "<!--" opens a comment, "<![CDATA[" character data, anything else
            // (a document type) runs to the next '>'.
            if (bangLength_ == 0) bangOpen_ = c == '-' ? kCommentOpen : c == '[' ? kCDataOpen : std::string_view();
            if (bangLength_ < bangOpen_.size() && c == bangOpen_[bangLength_]) {
                if (++bangLength_ == bangOpen_.size()) state_ = bangOpen_ == kCommentOpen ? State::Comment : State::CData;
            } else {
                // Any byte off the opener either closes at once ("<!>") or makes the rest a
                // declaration that runs to the next '>'.
                state_ = c == '>' ? State::Text : State::Declaration;
            }
            tail_[0] = tail_[1] = 0;  // "<!-->" does not close the comment it opens
            break;
        }
        case State::Comment:
            if (c == '>' && last == '-' && beforeLast == '-') state_ = State::Text;
            break;
        case State::CData:
            if (c == '>' && last == ']' && beforeLast == ']') state_ = State::Text;
            break;
        case State::Declaration:
            if (c == '>') state_ = State::Text;
            break;
        case State::Instruction:
            if (c == '>' && last == '?') state_ = State::Text;
            break;
        case State::Done:
            break;
    }
}

}  // namespace ts::sim
