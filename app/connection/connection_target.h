// Turning what the user types in the connection bar into a device Config.
#pragma once

#include <string>
#include <string_view>

#include "common/error.h"
#include "driver/config.h"

namespace ts::app {

struct ParsedTarget {
    std::string address;
    int number = 0;
    bool isCom = false;
};

// "COM9:115200", "192.168.1.50:8200", "192.168.1.50" (port 8200), "com3"
// (115200 baud); on Linux also "/dev/ttyUSB0:115200"; an IPv6 literal in
// brackets "[::1]:8200". The target is what was typed: after a ':' must come
// a port 1–65535 (a baud rate above 0 for a serial port) and nothing else,
// so "127.0.0.1:8460x", "1.2.3.4:", "1.2.3.4:0" and ":abc" are refused with
// the target in the message, never dialled on a port of their own choosing.
Result<ParsedTarget> parseConnectionString(const std::string& text);

// Whether a network target's address can be dialled as written: an IPv4
// address in four decimal parts, an IPv6 address, or a host name of letters,
// digits, '-' and '_' in dot-separated labels. Spaces, a byte-order mark,
// "1.2.3" and "300.1.1.1" cannot.
bool isAddressOrHostName(std::string_view address);

// A network config whose address cannot be dialled as written
// (isAddressOrHostName) is refused naming it; a serial one passes.
Error checkDialledAddress(const driver::Config& config);

// "SN0123456789 - COM3 - —" → "0123456789".
std::string extractSNFromProfileString(const std::string& text);

// "%s:%d" of the TCP address or the COM port, as the log shows a target.
std::string getConnString(const driver::Config& config);

// A Config for a typed target: serial or TCP, Timeout 3000.
Result<driver::Config> configFromTarget(const std::string& text);

}  // namespace ts::app
