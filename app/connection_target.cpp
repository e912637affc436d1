#include "app/connection_target.h"

#include <algorithm>
#include <cctype>

#include "common/text.h"

namespace ts::app {
namespace {

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Decimal integer with an optional sign; 0 when the text is not exactly that.
int parseNumber(const std::string& s) { return decimalValue<int>(s, kSigned).value_or(0); }

// A TCP port as typed: 0 for text that is no number (the default port then),
// an error for a number that is not a port, never a number cut to 16 bits.
Result<int> parsePortNumber(const std::string& piece, const std::string& target) {
    int64_t value = 0;
    switch (parseInteger(piece, value, kSigned)) {
        case NumberStatus::Invalid: return 0;
        case NumberStatus::OutOfRange: value = -1; break;
        case NumberStatus::Ok: break;
    }
    if (value == 0) return 0;
    if (Error err = checkPort(value, target)) return err;
    return static_cast<int>(value);
}

}  // namespace

Result<ParsedTarget> parseConnectionString(const std::string& input) {
    ParsedTarget t;
    const std::string text = trim(input);
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    // Serial ports: COMn on Windows, any /dev/ node on Linux.
    t.isCom = startsWith(upper, "COM") || startsWith(text, "/dev/");

    std::string rest;
    bool hasPort = false;
    const auto closing = text.find(']');
    if (startsWith(text, "[") && closing != std::string::npos) {
        // An IPv6 literal cannot be split at its own colons.
        t.address = text.substr(1, closing - 1);
        if (text.compare(closing + 1, 1, ":") == 0) {
            hasPort = true;
            rest = text.substr(closing + 2);
        }
    } else if (const auto colon = text.find(':'); colon != std::string::npos) {
        t.address = text.substr(0, colon);
        hasPort = true;
        rest = text.substr(colon + 1);
    } else {
        t.address = text;
    }
    if (hasPort) {
        const std::string piece = rest.substr(0, rest.find(':'));
        if (t.isCom) {
            t.number = parseNumber(piece);
        } else {
            auto port = parsePortNumber(piece, text);
            if (!port.ok()) return port.error();
            t.number = port.value();
        }
    }
    if (t.number == 0) t.number = t.isCom ? 115200 : 8200;
    return t;
}

std::string extractSNFromProfileString(const std::string& text) {
    std::string sn = text.substr(0, text.find(" - "));
    if (sn.size() >= 2 && startsWith(sn, "SN")) sn.erase(0, 2);
    return sn;
}

std::string getConnString(const driver::Config& config) {
    if (config.ConnectionType != 0) return config.IPAddress + ":" + std::to_string(config.TCPPort);
    return config.ComName + ":" + std::to_string(config.BaudRate);
}

Result<driver::Config> configFromTarget(const std::string& text) {
    driver::Config config;
    config.Timeout = 3000;
    auto parsed = parseConnectionString(text);
    if (!parsed.ok()) return parsed.error();
    const ParsedTarget& t = parsed.value();
    if (t.isCom) {
        config.ConnectionType = driver::kConnectionSerial;
        config.ComName = t.address;
        config.BaudRate = t.number;
    } else {
        config.ConnectionType = driver::kConnectionTcp;
        config.IPAddress = t.address;
        config.TCPPort = t.number;
    }
    return config;
}

}  // namespace ts::app
