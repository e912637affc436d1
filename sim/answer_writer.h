// Turning a handled command into the bytes the simulated register sends,
// with the link faults applied; shared by the TCP and the serial transport.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "sim/command_handler.h"
#include "sim/link_faults.h"

namespace ts::sim {

struct PlannedAnswer {
    bool silent = false;
    std::chrono::milliseconds delay{0};
    std::vector<std::string> pieces;  // Windows-1251 bytes, in write order
    bool closeAfter = false;          // the answer was cut: drop the link
    // The pause before each piece after the first (pauses[i] before piece
    // i + 1); where none is given, the transport's own.
    std::vector<std::chrono::milliseconds> pauses;
    // The pieces are the link's bytes as they go out: the serial link adds no
    // end byte, check byte or frame of its own.
    bool wire = false;
    // After the last piece the link stays open and silent, as for a register
    // that stopped in the middle of its answer: the peer waits until its time-out.
    bool holdOpen = false;
};

// `command` is the command as received (Windows-1251).
PlannedAnswer planAnswer(CommandHandler& handler, LinkFaults& faults, const std::string& command);

// Where a transport's answers come from: the register with its link faults,
// or a replayed trace. Called from the transport threads, possibly at once.
class AnswerSource {
public:
    virtual ~AnswerSource() = default;
    // `command` as received (Windows-1251).
    virtual PlannedAnswer plan(const std::string& command) = 0;
};

// The register's own answers with the link faults applied (planAnswer).
class RegisterAnswers : public AnswerSource {
public:
    RegisterAnswers(CommandHandler& handler, LinkFaults& faults) : handler_(handler), faults_(faults) {}
    PlannedAnswer plan(const std::string& command) override { return planAnswer(handler_, faults_, command); }

private:
    CommandHandler& handler_;
    LinkFaults& faults_;
};

// Cut points that never let the link's end-of-answer test fire early.
std::vector<std::string> splitAnswer(const std::string& answer, std::size_t pieceSize);

}  // namespace ts::sim
