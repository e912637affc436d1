// Finds where a command on the TCP link ends while its bytes arrive, looking
// at each byte once, so a long command costs no more than its length. The
// command is complete when its root element closes; the XML itself is checked
// only when the register parses the whole command.
#pragma once

#include <string_view>

namespace ts::sim {

class CommandEnd {
public:
    // Takes the next bytes of the command; true once its root element has closed.
    bool feed(std::string_view bytes);
    bool complete() const { return state_ == State::Done; }

private:
    enum class State { Text, Open, StartTag, Quoted, EndTag, Bang, Comment, CData, Declaration, Instruction, Done };

    void step(char c);

    State state_ = State::Text;
    int depth_ = 0;
    char quote_ = 0;         // the quote that opened the attribute value being read
    char previous_ = 0;      // the byte before, inside a start tag
    char tail_[2] = {0, 0};  // the last two bytes, for "-->", "]]>" and "?>"
    std::string_view bangOpen_;                   // what the bytes after "<!" must be: "--" or "[CDATA["
    std::string_view::size_type bangLength_ = 0;  // how many of them have come
};

}  // namespace ts::sim
