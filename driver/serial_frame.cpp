#include "driver/serial_frame.h"

#include <optional>

#include "driver/answer_end.h"
#include "driver/serial_port.h"

namespace ts::driver {

uint8_t xorCheckByte(const uint8_t* data, size_t size) {
    uint8_t x = 0;
    for (size_t i = 0; i < size; ++i) x ^= data[i];
    return x;
}

Bytes buildSerialFrame(const Bytes& payload) {
    Bytes frame;
    frame.reserve(payload.size() + 5);
    frame.push_back(kSTX);
    frame.push_back(static_cast<uint8_t>(payload.size() & 0xFF));
    frame.push_back(static_cast<uint8_t>((payload.size() >> 8) & 0xFF));
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.push_back(kETX);
    frame.push_back(xorCheckByte(frame.data(), frame.size()));
    return frame;
}

namespace {

// Consumes the answer byte by byte, whatever size the reads come in. The
// first 0x03 ends the answer wherever it comes, unless it is a length byte of
// a frame or the byte just past a frame's payload: a frame (STX, length,
// payload, ETX) counts only when its ETX stands where its length says.
class AnswerParser {
public:
    enum class Step { More, Done, TooLong };

    AnswerParser() { raw_.reserve(1024); }

    Step feed(uint8_t b) {
        if (checkByteDue_) return Step::Done;  // the check byte is not verified
        const size_t at = raw_.size();
        if (b == kETX && !isLengthByte(at)) {
            if (frameStart_ && at >= *frameStart_ + 3 && at == *frameStart_ + 3 + frameLength()) {
                answerFrom_ = *frameStart_ + 3;
            } else {
                answerFrom_ = firstTag_.value_or(0);  // noise ahead of a bare answer is dropped
            }
            checkByteDue_ = true;
            return Step::More;
        }
        if (at >= kMaxAnswerSize) return Step::TooLong;
        raw_.push_back(b);
        if (!firstTag_) {
            if (b == '<') firstTag_ = at;
            else if (b == kSTX && !frameStart_) frameStart_ = at;
        }
        return Step::More;
    }

    Bytes take() {
        raw_.erase(raw_.begin(), raw_.begin() + static_cast<long>(answerFrom_));
        return std::move(raw_);
    }

private:
    bool isLengthByte(size_t at) const { return frameStart_ && (at == *frameStart_ + 1 || at == *frameStart_ + 2); }
    size_t frameLength() const {
        return static_cast<size_t>(raw_[*frameStart_ + 1]) | static_cast<size_t>(raw_[*frameStart_ + 2]) << 8;
    }

    Bytes raw_;                         // every byte before the end byte
    std::optional<size_t> frameStart_;  // an STX ahead of any "<"
    std::optional<size_t> firstTag_;    // the first "<"
    size_t answerFrom_ = 0;
    bool checkByteDue_ = false;
};

}  // namespace

std::chrono::milliseconds serialAnswerDeadline(std::chrono::milliseconds readTimeout) {
    return readTimeout * kSerialAnswerTotalFactor;
}

Result<Bytes> readSerialAnswer(SerialPort& port, std::chrono::milliseconds readTimeout,
                               std::chrono::milliseconds silenceLimit, const WireTap& tap) {
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    const milliseconds total = serialAnswerDeadline(readTimeout);
    const auto start = Clock::now();
    const auto end = start + total;
    auto silenceEnd = start + silenceLimit;
    AnswerParser parser;
    uint8_t chunk[256];
    for (;;) {
        const auto now = Clock::now();
        if (now >= end) {
            return Error("ответ ККТ не завершён за " + std::to_string(total.count()) +
                             " мс, чтение прервано; ККТ могла выполнить команду, повторно она не отправлялась",
                         kErrorNoAnswer);
        }
        if (now >= silenceEnd) {
            return Error("нет ответа от ККТ: превышено время ожидания (" + std::to_string(silenceLimit.count()) +
                             " мс); ККТ могла выполнить команду, повторно она не отправлялась",
                         kErrorNoAnswer);
        }
        const auto left = std::chrono::duration_cast<milliseconds>(std::min(end, silenceEnd) - now);
        auto got = port.readSome(chunk, sizeof chunk, std::max(milliseconds(1), std::min(readTimeout, left)));
        if (!got.ok()) return got.error();
        if (got.value() > 0) {
            silenceEnd = Clock::now() + silenceLimit;  // a slow device is still talking
            tap.received(chunk, got.value());
        }
        // Bytes after the check byte belong to no answer and are dropped.
        for (size_t i = 0; i < got.value(); ++i) {
            switch (parser.feed(chunk[i])) {
                case AnswerParser::Step::More: break;
                case AnswerParser::Step::Done: return parser.take();
                case AnswerParser::Step::TooLong: return answerTooLong();
            }
        }
    }
}

}  // namespace ts::driver
