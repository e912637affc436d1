#include "driver/serial_frame.h"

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

// Consumes the answer byte by byte, whatever size the reads come in.
class AnswerParser {
public:
    AnswerParser() { answer_.reserve(1024); }

    // True once the answer is complete.
    bool feed(uint8_t b) {
        switch (state_) {
            case State::Start:
                if (b == kSTX) {
                    state_ = State::LengthLow;
                } else if (b == '<') {
                    answer_.push_back(b);
                    state_ = State::Bare;
                }
                return false;
            case State::Bare:
                if (b == kETX) state_ = State::CheckByte;
                else answer_.push_back(b);
                return false;
            case State::LengthLow:
                length_ = b;
                state_ = State::LengthHigh;
                return false;
            case State::LengthHigh:
                length_ |= static_cast<size_t>(b) << 8;
                state_ = length_ == 0 ? State::FramedEtx : State::Payload;
                return false;
            case State::Payload:
                answer_.push_back(b);
                if (answer_.size() == length_) state_ = State::FramedEtx;
                return false;
            case State::FramedEtx:
                state_ = State::CheckByte;
                return false;
            case State::CheckByte:
                return true;
        }
        return false;
    }

    Bytes take() { return std::move(answer_); }

private:
    enum class State { Start, Bare, LengthLow, LengthHigh, Payload, FramedEtx, CheckByte };
    State state_ = State::Start;
    size_t length_ = 0;
    Bytes answer_;
};

}  // namespace

Result<Bytes> readSerialAnswer(SerialPort& port, std::chrono::milliseconds readTimeout,
                               std::chrono::milliseconds overallLimit) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + overallLimit;
    AnswerParser parser;
    uint8_t chunk[256];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= std::chrono::milliseconds(0)) {
            return Error("нет ответа от ККТ: превышено время ожидания (" +
                         std::to_string(overallLimit.count()) + " мс)");
        }
        auto got = port.readSome(chunk, sizeof chunk, std::min(readTimeout, left));
        if (!got.ok()) return got.error();
        // Bytes after the check byte belong to no answer and are dropped.
        for (size_t i = 0; i < got.value(); ++i) {
            if (parser.feed(chunk[i])) return parser.take();
        }
    }
}

}  // namespace ts::driver
