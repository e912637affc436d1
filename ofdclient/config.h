#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace ts::ofd {

// Receives one progress line of the client or the transport.
using LineLogger = std::function<void(const std::string&)>;

struct Config {
    // Limit for each connection attempt and for the whole write-and-read phase
    // of one exchange; zero or less means no limit.
    std::chrono::milliseconds Timeout{0};
    // Failed connection attempts are repeated this many times.
    int RetryCount = 0;
    // Pause between connection attempts.
    std::chrono::milliseconds RetryInterval{0};
    LineLogger Logger;
};

}  // namespace ts::ofd
