// A driver Config for a device listening on 127.0.0.1.
#pragma once

#include "driver/config.h"

namespace ts::testsupport {

inline driver::Config loopbackConfig(int port, int64_t timeoutMs = 2000) {
    driver::Config c;
    c.ConnectionType = driver::kConnectionTcp;
    c.IPAddress = "127.0.0.1";
    c.TCPPort = port;
    c.Timeout = timeoutMs;
    return c;
}

}  // namespace ts::testsupport
