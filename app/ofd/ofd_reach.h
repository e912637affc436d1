// Reaching a server from this computer the way the road check needs it: a
// TCP connection that opens or not within a bounded time, and the OFD's ping
// answered or not within another.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace ts::app {

enum class Reach {
    Answered,  // connected (and, for a ping, a well-formed answer came back)
    Refused,   // the port is closed: nothing listens there
    Silent,    // no connection or no answer within the time allowed
    Broken,    // connected, but the answer was an error or the connection broke
};

struct ReachOutcome {
    Reach reach = Reach::Answered;
    std::string detail;  // the system's or the OFD client's text when not answered
    std::chrono::milliseconds took{0};
};

// Opens a TCP connection to `address` (an IP address, not a name) and
// closes it at once.
ReachOutcome openConnection(const std::string& address, uint16_t port, std::chrono::milliseconds timeout);

// Sends the protocol's ping for `fnNumber` and checks the answer's header and
// CRC. `timeout` bounds the connection and the answer each.
ReachOutcome pingOfd(const std::string& address, uint16_t port, const std::string& fnNumber,
                     std::chrono::milliseconds timeout);

}  // namespace ts::app
