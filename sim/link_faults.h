// Faults of the simulated register's link, injected by tests and the command
// line. Thread-safe: tests change them while the transports run.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

namespace ts::sim {

struct ErrorAnswer {
    std::string No, FSE, PAR, TAG;
};

class LinkFaults {
public:
    // The next `count` commands get this error answer instead of their own.
    void failNext(int count, ErrorAnswer error);
    // The next `count` commands get no answer at all.
    void silenceNext(int count);
    // Commands starting with `prefix` get no answer until clear().
    void silenceCommands(const std::string& prefix);
    // Commands starting with `prefix` are carried out, but their answers are
    // lost until clear(): the TCP connection closes with nothing sent, the
    // serial line stays silent.
    void loseAnswers(const std::string& prefix);
    // Every answer waits this long before it is sent.
    void setDelay(std::chrono::milliseconds delay);
    // The next answer is cut after `bytes` bytes and the link closed (TCP) or
    // left silent (serial).
    void cutNextAnswer(std::size_t bytes);
    // Answers go out in pieces of this size with a pause between them.
    void setChunked(std::size_t pieceSize);
    void clear();

    // Used by the transports for each command.
    struct Decision {
        std::optional<ErrorAnswer> error;
        bool silent = false;
        bool answerLost = false;  // carried out, answer dropped
        std::chrono::milliseconds delay{0};
        std::optional<std::size_t> cutAfter;
        std::size_t pieceSize = 0;
    };
    Decision next(const std::string& command);

private:
    std::mutex mu_;
    int failCount_ = 0;
    ErrorAnswer error_;
    int silentCount_ = 0;
    std::string silentPrefix_;
    std::string lostPrefix_;
    std::chrono::milliseconds delay_{0};
    std::optional<std::size_t> cutAfter_;
    std::size_t pieceSize_ = 0;
};

// "<ERROR No='..' .../>" as a register writes it.
std::string errorAnswerText(const ErrorAnswer& error);

}  // namespace ts::sim
