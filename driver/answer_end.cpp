/*
 * Decides whether an answer read so far from the device is whole. answerComplete first looks for a
 * known closing marker in the last 50 bytes, and only then scans the whole answer with a fresh
 * RootTracker. Its step follows the markup byte by byte through tags, quoted attribute values,
 * comments, CDATA, declarations and instructions, and counts the open elements until the root
 * closes.
 */
#include "driver/answer_end.h"

#include <array>
#include <string>
#include <string_view>

namespace ts::driver {
namespace {

constexpr size_t kEndWindow = 50;
constexpr std::array<std::string_view, 6> kEndMarkers{"/>", "</OK>", "</ERROR>", "</ANS>", "</Do>", "</REG>"};
constexpr std::string_view kCommentStart = "--";
constexpr std::string_view kCDataStart = "[CDATA[";

}  // namespace

Error answerTooLong() {
    return Error("ответ ККТ длиннее " + std::to_string(kMaxAnswerSize) + " байт, чтение прервано", kErrorAnswerTooLong);
}

void RootTracker::feed(const uint8_t* data, size_t size) {
    // Once the root has closed, the remaining bytes are not looked at.
    for (size_t i = 0; i < size && !closed_; ++i) step(data[i]);
}

void RootTracker::step(uint8_t c) {
    switch (state_) {
        case State::Text:
            if (c == '<') state_ = State::Open;
            break;
        case State::Open:
            if (c == '/') {
                state_ = State::EndTag;
            } else if (c == '?') {
                state_ = State::Instruction;
            } else if (c == '!') {
                state_ = State::Bang;
                bangChars_ = 0;
            } else {
                state_ = State::StartTag;
                // quote_ holds an open attribute quote, inside which > does not end the tag.
                quote_ = 0;
            }
            break;
        case State::StartTag:
            if (quote_ != 0) {
                if (c == quote_) quote_ = 0;
            } else if (c == '\'' || c == '"') {
                quote_ = c;
            } else if (c == '>') {
                // A > right after / ends a self-closing element and leaves the depth unchanged;
                // only at depth 0, as the root, does it complete the answer.
                if (last_ != '/') ++depth_;
                else if (depth_ == 0) closed_ = true;  // a self-closing root
                state_ = State::Text;
            }
            break;
        case State::EndTag:
            if (c == '>') {
                // An end tag with nothing open is ignored; the end tag that brings the depth back
                // to zero closes the root.
                if (depth_ > 0 && --depth_ == 0) closed_ = true;
                state_ = State::Text;
            }
            break;
        case State::Bang: {
            // "<!--" starts a comment, "<![CDATA[" character data, anything
            // else a declaration running to the next ">".
            const size_t at = bangChars_++;
            // bangChars_ counts the bytes after <! and matches them against both openings at once;
            // a byte matching neither makes the rest a declaration, so <!DOCTYPE x> ends at its >.
            const bool comment = at < kCommentStart.size() && c == kCommentStart[at];
            const bool cdata = at < kCDataStart.size() && c == kCDataStart[at];
            if (comment && bangChars_ == kCommentStart.size()) state_ = State::Comment;
            else if (cdata && bangChars_ == kCDataStart.size()) state_ = State::CData;
            else if (!comment && !cdata) state_ = c == '>' ? State::Text : State::Declaration;
            c = 0;  // the bytes of the opening belong to no closing sequence
            break;
        }
        case State::Comment:
            // The dashes of <!-- were stored as 0, so <!--> does not end the comment; it needs a
            // real -->.
            if (c == '>' && last_ == '-' && before_ == '-') state_ = State::Text;
            break;
        case State::CData:
            if (c == '>' && last_ == ']' && before_ == ']') state_ = State::Text;
            break;
        case State::Declaration:
            if (c == '>') state_ = State::Text;
            break;
        case State::Instruction:
            if (c == '>' && last_ == '?') state_ = State::Text;
            break;
    }
    // The two previous bytes serve the closings -->, ]]>, ?> and />.
    before_ = last_;
    last_ = c;
}

bool endMarkerInTail(const uint8_t* data, size_t size) {
    // For a size of 120 the tail is bytes 70 to 119; at 50 bytes or fewer it is the whole answer.
    const size_t from = size > kEndWindow ? size - kEndWindow : 0;
    const std::string_view tail(reinterpret_cast<const char*>(data) + from, size - from);
    for (std::string_view marker : kEndMarkers) {
        if (tail.find(marker) != std::string_view::npos) return true;
    }
    return false;
}

bool answerComplete(const Bytes& answer) {
    // The marker search is only a quick filter, since a marker may also close a nested element;
    // the full scan decides.
    if (!endMarkerInTail(answer.data(), answer.size())) return false;
    RootTracker root;
    root.feed(answer.data(), answer.size());
    return root.rootClosed();
}

}  // namespace ts::driver
