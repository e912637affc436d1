// Where a TCP answer ends: an end marker among its last 50 bytes, and its
// root element closed. The marker alone is not enough: a read can stop right
// after a self-closing child such as <OFD .../> inside <ANS>...</ANS>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/error.h"
#include "common/error_kinds.h"
#include "driver/records.h"

namespace ts::driver {

// The largest answer the link accepts; real answers take a few kilobytes.
inline constexpr size_t kMaxAnswerSize = size_t{1} << 20;
// The error of an answer that outgrew it, on either link (kErrorAnswerTooLong).
Error answerTooLong();

// Follows the element nesting of an answer (or, in the simulator, a command)
// as its bytes arrive, so the cost per byte is constant however long it grows.
class RootTracker {
public:
    void feed(const uint8_t* data, size_t size);
    void feed(std::string_view bytes) { feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }
    // True once the first element has been closed: by "/>" or by its end tag.
    bool rootClosed() const { return closed_; }

private:
    enum class State { Text, Open, StartTag, EndTag, Bang, Comment, CData, Declaration, Instruction };
    void step(uint8_t c);

    State state_ = State::Text;
    uint8_t quote_ = 0;    // the quote of the attribute value being read
    uint8_t last_ = 0;     // the byte before the current one inside markup
    uint8_t before_ = 0;   // and the one before that
    size_t bangChars_ = 0; // bytes read after "<!" while telling its kind
    long depth_ = 0;
    bool closed_ = false;
};

// True when the last 50 bytes hold "/>", "</OK>", "</ERROR>", "</ANS>", "</Do>" or "</REG>".
bool endMarkerInTail(const uint8_t* data, size_t size);

// The whole test on a complete buffer: an end marker in the tail and the root closed.
bool answerComplete(const Bytes& answer);

}  // namespace ts::driver
