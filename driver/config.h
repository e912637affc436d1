// Connection settings of one device.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "common/error.h"

namespace ts::driver {

class TrafficTrace;

inline constexpr int32_t kConnectionSerial = 0;
inline constexpr int32_t kConnectionTcp = 6;
inline constexpr int32_t kDefaultBaudRate = 115200;
inline constexpr int64_t kDefaultTimeoutMs = 3000;

// Receives one finished log line; must be safe to call from any thread.
using Logger = std::function<void(const std::string&)>;

struct Config {
    int32_t ConnectionType = kConnectionSerial;  // 0 serial, 6 TCP; others are refused
    std::string IPAddress;                        // host name, IPv4 or IPv6 literal
    int32_t TCPPort = 0;
    std::string ComName;                          // COM9, /dev/ttyUSB0, a pseudo-terminal
    int32_t BaudRate = 0;                         // 0 means 115200
    int64_t Timeout = 0;                          // milliseconds; 0 means 3000
    Logger logger;                                // never serialised
    std::shared_ptr<TrafficTrace> trace;          // the link's traffic goes here; null: none; never serialised
};

// JSON names: connectionType, ipAddress, tcpPort, comName, baudRate, timeout;
// empty texts and zero numbers (but connectionType) are left out.
void to_json(nlohmann::json& j, const Config& c);
void from_json(const nlohmann::json& j, Config& c);

}  // namespace ts::driver
