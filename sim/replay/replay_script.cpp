/*
 * Turns a recorded trace into a ReplayScript. Each tx event opens an exchange whose command is
 * taken from the wire bytes, with TCP block separators removed or the serial frame unwrapped. rx
 * events that follow add answer chunks timed from the command, until an error or a disconnect
 * closes that window. All commands must use one link kind, and its name is kept so checkReplayLink
 * can say which link a trace needs.
 */
#include "sim/replay/replay_script.h"

#include <algorithm>

#include "common/error_kinds.h"
#include "driver/serial_frame.h"
#include "driver/tcp_exchange.h"

namespace ts::sim {
namespace {

std::optional<ReplayLink> linkKind(const std::string& link) {
    if (link.rfind("tcp ", 0) == 0) return ReplayLink::Tcp;
    if (link.rfind("serial ", 0) == 0) return ReplayLink::Serial;
    return std::nullopt;
}

// The payload of a serial frame (STX, length LSB first, payload, ETX, check
// byte); bytes that are no whole frame stay as they are.
std::string serialPayload(const Bytes& wire) {
    // Index 0 holds STX, 1 and 2 the length, the payload starts at 3, ETX sits at 3 + length, and
    // the check byte over the first length + 4 bytes comes last. A 10-byte payload makes a 15-byte
    // frame.
    const std::string whole(wire.begin(), wire.end());
    if (wire.size() < 5 || wire[0] != driver::kSTX) return whole;
    const size_t length = wire[1] | static_cast<size_t>(wire[2]) << 8;
    if (wire.size() != length + 5 || wire[3 + length] != driver::kETX ||
        driver::xorCheckByte(wire.data(), length + 4) != wire[length + 4]) {
        return whole;
    }
    return whole.substr(3, length);
}

std::string tcpCommand(const Bytes& wire) {
    std::string command(wire.begin(), wire.end());
    // Every separator byte is removed, wherever it sits in the command.
    std::erase(command, static_cast<char>(driver::kBlockSeparator));
    return command;
}

bool isTimeout(const driver::TraceEvent& e) {
    return e.kind == kErrorNoAnswer || e.error.find("timeout") != std::string::npos;
}

const char* linkWords(ReplayLink link) { return link == ReplayLink::Tcp ? "по TCP" : "на последовательном порту"; }

}  // namespace

Result<ReplayScript> replayScript(const driver::TraceFile& trace) {
    ReplayScript script;
    bool open = false;  // the last command's answer may still come
    for (size_t i = 0; i < trace.events.size(); ++i) {
        const driver::TraceEvent& e = trace.events[i];
        if (e.event == "tx") {
            const auto kind = linkKind(e.link);
            if (!kind) return Error("событие " + std::to_string(i + 1) + ": неизвестная связь \"" + e.link + "\"");
            if (script.exchanges.empty()) {
                script.link = *kind;
                script.linkName = e.link;
            } else if (*kind != script.link) {
                return Error("в журнале обмена команды шли и по TCP, и через последовательный порт (событие " +
                             std::to_string(i + 1) + "): воспроизводится одна связь");
            }
            ReplayExchange x;
            // Event numbers are 1-based, so x.event - 1 indexes the command's own tx event when
            // its answers are timed.
            x.event = i + 1;
            x.command = *kind == ReplayLink::Tcp ? tcpCommand(e.bytes) : serialPayload(e.bytes);
            script.exchanges.push_back(std::move(x));
            open = true;
        } else if (e.event == "rx" && open) {
            ReplayExchange& x = script.exchanges.back();
            // Chunk times are counted from the command and kept between 0 and kLongestReplayPause,
            // so an rx 120 ms after its tx gets 120.
            const auto after = std::clamp<int64_t>(e.ms - trace.events[x.event - 1].ms, 0, kLongestReplayPause.count());
            x.answer.push_back({std::chrono::milliseconds(after), std::string(e.bytes.begin(), e.bytes.end())});
        } else if (e.event == "error" && open && e.kind != kErrorNotSent) {
            // A command that never left is not part of the exchange before it.
            ReplayExchange& x = script.exchanges.back();
            x.failure = e.error;
            x.timedOut = isTimeout(e);
            open = false;
        } else if (e.event == "disconnect") {
            open = false;
        }
    }
    if (script.exchanges.empty()) return Error("в журнале обмена нет ни одной команды");
    return script;
}

Error checkReplayLink(const ReplayScript& script, ReplayLink served) {
    // An empty Error means the link matches.
    if (script.link == served) return {};
    return Error(std::string("журнал обмена записан ") + linkWords(script.link) + " (" + script.linkName +
                 "): воспроизвести его можно только " + linkWords(script.link) +
                 (script.link == ReplayLink::Tcp ? " (--listen)" : " (--pty)"));
}

}  // namespace ts::sim
