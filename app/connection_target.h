// Turning what the user types in the connection bar into a device Config.
#pragma once

#include <string>

#include "common/error.h"
#include "driver/config.h"

namespace ts::app {

struct ParsedTarget {
    std::string address;
    int number = 0;
    bool isCom = false;
};

// "COM9:115200", "192.168.1.50:8200", "192.168.1.50" (port 8200), "com3";
// on Linux also "/dev/ttyUSB0:115200"; an IPv6 literal in brackets "[::1]:8200".
// A network port that is a number outside 1–65535 ("127.0.0.1:85136",
// ":-1") is refused with the target in the message; 0 or no number at all
// stands for port 8200.
Result<ParsedTarget> parseConnectionString(const std::string& text);

// "SN0123456789 - COM3 - —" → "0123456789".
std::string extractSNFromProfileString(const std::string& text);

// "%s:%d" of the TCP address or the COM port, as the log shows a target.
std::string getConnString(const driver::Config& config);

// A Config for a typed target: serial or TCP, Timeout 3000.
Result<driver::Config> configFromTarget(const std::string& text);

}  // namespace ts::app
