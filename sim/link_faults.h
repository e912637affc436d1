// Faults of the simulated register's link: what happens to a command and its
// answer on the way, injected by tests and the command line (--fault, see
// fault_spec.h). Thread-safe: tests change them while the transports run.
//
// Each fault meets the commands whose text starts with its prefix (an empty
// prefix meets every command), `times` of them or, with kEveryTime, every one
// until clear(). A command meets at most one of these faults: the first given
// that still has times left. The register's own faults (late execution, a
// cashier's receipt, a status without the last number) are in register.h and
// come on top of these.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#include "sim/fault_rules.h"

namespace ts::sim {

struct ErrorAnswer {
    std::string No, FSE, PAR, TAG;
};

class LinkFaults {
public:
    // Not carried out, answered with `error` instead.
    void refuseCommands(const std::string& prefix, ErrorAnswer error, int times = kEveryTime);
    // The next `count` commands, whatever they are: refuseCommands("", error, count).
    void failNext(int count, ErrorAnswer error);
    // Not carried out, not answered: the TCP connection stays open and quiet,
    // the serial line silent.
    void silenceCommands(const std::string& prefix, int times = kEveryTime);
    void silenceNext(int count);
    // Carried out, but the answer is lost: the TCP connection closes with
    // nothing sent, the serial line stays silent.
    void loseAnswers(const std::string& prefix, int times = kEveryTime);
    // Carried out; the answer is cut after `bytes` bytes, then the TCP
    // connection closes or the serial line stays silent.
    void cutAnswers(const std::string& prefix, std::size_t bytes, int times = kEveryTime);
    // The next command's answer, whatever the command: cutAnswers("", bytes, 1).
    void cutNextAnswer(std::size_t bytes);
    // Carried out (a document is made), then answered with `error` instead of
    // the command's own answer.
    void failAfterRunning(const std::string& prefix, ErrorAnswer error, int times = kEveryTime);

    // Every answer waits this long before it is sent.
    void setDelay(std::chrono::milliseconds delay);
    // Answers go out in pieces of this size with a pause between them.
    void setChunked(std::size_t pieceSize);
    // Every fault above gone, no delay, answers whole.
    void clear();

    // Used by the transports for each command.
    struct Decision {
        bool run = true;                   // the register carries the command out
        std::optional<ErrorAnswer> error;  // the answer sent in place of the register's
        bool silent = false;               // nothing sent, the link kept open
        bool answerLost = false;           // nothing sent, the link dropped
        std::chrono::milliseconds delay{0};
        std::optional<std::size_t> cutAfter;
        std::size_t pieceSize = 0;
    };
    Decision next(const std::string& command);

private:
    enum class What { Refuse, Silence, Lose, Cut, FailAfterRunning };
    struct Effect {
        What what;
        ErrorAnswer error;
        std::size_t bytes = 0;
    };
    void add(const std::string& prefix, int times, Effect effect);

    std::mutex mu_;
    FaultRules<Effect> rules_;
    std::chrono::milliseconds delay_{0};
    std::size_t pieceSize_ = 0;
};

// "<ERROR No='..' .../>" as a register writes it.
std::string errorAnswerText(const ErrorAnswer& error);

}  // namespace ts::sim
