// A recorded trace as the replay serves it: the exchanges of one link, each
// a command and the answer the register gave to it.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "driver/trace/trace_reader.h"

namespace ts::sim {

// The longest a replay waits before a chunk: a trace may come from anywhere,
// and a client waits seconds, not hours.
inline constexpr std::chrono::milliseconds kLongestReplayPause = std::chrono::hours(1);

// One read's bytes of an answer, and when they came after the command (at
// most kLongestReplayPause).
struct ReplayChunk {
    std::chrono::milliseconds after{0};
    std::string bytes;  // Windows-1251, as the link received them
};

struct ReplayExchange {
    std::size_t event = 0;  // the command's event in the trace, counted from 1
    // The command as the simulator's transport hands it on: over TCP without
    // the 0x17 block separators, over a serial line the frame's payload.
    std::string command;
    std::vector<ReplayChunk> answer;
    // The link's error that ended the exchange (a silent register, a cut answer).
    std::optional<std::string> failure;
    // That error was a time-out: the register kept the link open and silent.
    bool timedOut = false;
};

enum class ReplayLink { Tcp, Serial };

struct ReplayScript {
    ReplayLink link = ReplayLink::Tcp;
    std::string linkName;  // the first command's link, "tcp 127.0.0.1:8200"
    std::vector<ReplayExchange> exchanges;
};

// Fails on a trace without commands and on one whose commands went over both
// kinds of link.
Result<ReplayScript> replayScript(const driver::TraceFile& trace);

// Refuses to serve the script over the other kind of link: its answers carry
// their link's own ending (a serial answer its end and check bytes).
Error checkReplayLink(const ReplayScript& script, ReplayLink served);

}  // namespace ts::sim
