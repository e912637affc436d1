// A driver Config for a device listening on 127.0.0.1 (or ::1).
#pragma once

#include <string>

#include "driver/config.h"

namespace ts::testsupport {

inline driver::Config loopbackConfig(int port, int64_t timeoutMs = 2000, const std::string& host = "127.0.0.1") {
    driver::Config c;
    c.ConnectionType = driver::kConnectionTcp;
    c.IPAddress = host;
    c.TCPPort = port;
    c.Timeout = timeoutMs;
    return c;
}

}  // namespace ts::testsupport
