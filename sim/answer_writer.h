// Turning a handled command into the bytes the simulated register sends,
// with the link faults applied; shared by the TCP and the serial transport.
#pragma once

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
};

// `command` is the command as received (Windows-1251).
PlannedAnswer planAnswer(CommandHandler& handler, LinkFaults& faults, const std::string& command);

// Cut points that never let the link's end-of-answer test fire early.
std::vector<std::string> splitAnswer(const std::string& answer, std::size_t pieceSize);

}  // namespace ts::sim
