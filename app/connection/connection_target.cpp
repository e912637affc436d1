/*
 * Parses typed connection targets into a driver Config and, separately, checks whether a network
 * address can be dialled. parseConnectionString splits the trimmed text into address and number,
 * and configFromTarget maps that to a serial or TCP Config. The address itself is not validated
 * during parsing; checkDialledAddress applies isAddressOrHostName to TCP configs afterwards.
 * extractSNFromProfileString and getConnString convert between profile lines, configs and their
 * displayed text.
 */
#include "app/connection/connection_target.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include <asio/ip/address.hpp>

#include "common/ipv4_text.h"
#include "common/text.h"

namespace ts::app {
namespace {

bool startsWith(const std::string& s, const std::string& prefix) {
    // With a prefix longer than s, compare sees unequal lengths and returns nonzero, so a short
    // string simply fails.
    return s.compare(0, prefix.size(), prefix) == 0;
}

// A TCP port exactly as typed: a decimal number 1–65535 (a leading '+'
// allowed), nothing else. A typo must never dial another port.
Result<int> parsePortNumber(const std::string& piece, const std::string& target) {
    int64_t value = 0;
    // Any unparsable text becomes -1, which lies outside every port, so checkPort refuses it with
    // the same message as an out-of-range number.
    if (parseInteger(piece, value, kSigned) != NumberStatus::Ok) value = -1;
    if (Error err = checkPort(value, target)) return err;
    return static_cast<int>(value);
}

// A serial port's speed as typed: a decimal number above 0.
Result<int> parseBaudRate(const std::string& piece, const std::string& target) {
    int value = 0;
    // A non-number, an int overflow, 0 and negative values all take this path. For example,
    // "COM3:" gives an empty piece and is refused.
    if (parseInteger(piece, value, kSigned) != NumberStatus::Ok || value <= 0) {
        return Error("неверная скорость в адресе " + target + ": ожидается число больше 0");
    }
    return value;
}

bool isHostLabel(std::string_view label) {
    // A label has 1 to 63 bytes, no leading or trailing '-', and only alphanumerics, '-' and '_'.
    // The unsigned char cast keeps bytes of 0x80 and above from reaching isalnum as negative
    // values.
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    return std::all_of(label.begin(), label.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

}  // namespace

bool isAddressOrHostName(std::string_view address) {
    if (address.empty() || address.size() > 253) return false;
    asio::error_code invalid;
    // Any colon makes the text an IPv6 literal or nothing; a "host:port" text is refused here.
    if (address.find(':') != std::string_view::npos) {
        (void)asio::ip::make_address_v6(std::string(address), invalid);  // an IPv6 literal or nothing
        return !invalid;
    }
    // Only digits and dots: an IPv4 address, never a name ("1.2.3", "300.1.1.1").
    if (address.find_first_not_of("0123456789.") == std::string_view::npos) return parseIpv4(address).has_value();
    std::string_view rest = address;
    // Only one trailing dot is stripped, so "a.." leaves an empty last label and fails.
    if (rest.back() == '.') rest.remove_suffix(1);  // a fully qualified name
    // Each dot-separated label is checked in turn; an empty label, from ".." or a leading ".",
    // fails isHostLabel.
    while (true) {
        const size_t dot = rest.find('.');
        if (!isHostLabel(rest.substr(0, dot))) return false;
        if (dot == std::string_view::npos) return true;
        rest.remove_prefix(dot + 1);
    }
}

Result<ParsedTarget> parseConnectionString(const std::string& input) {
    ParsedTarget t;
    const std::string text = trim(input);
    std::string upper = text;
    // The uppercase copy serves only the "COM" test, so "com3" is serial. "/dev/" is matched
    // case-sensitively on the original, and the address keeps its typed case.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    // Serial ports: COMn on Windows, any /dev/ node on Linux.
    t.isCom = startsWith(upper, "COM") || startsWith(text, "/dev/");

    std::string rest;
    bool hasPort = false;
    if (startsWith(text, "[")) {
        // An IPv6 literal cannot be split at its own colons; after the
        // brackets comes nothing or ":port".
        const auto closing = text.find(']');
        // "[::1]:8200" has closing = 4, giving address "::1" and rest "8200". "[::1]" has no port.
        // "[::1]x" is refused.
        if (closing == std::string::npos || (closing + 1 < text.size() && text[closing + 1] != ':')) {
            return Error("неверный адрес " + text + ": ожидается [IPv6-адрес] или [IPv6-адрес]:порт");
        }
        t.address = text.substr(1, closing - 1);
        hasPort = closing + 1 < text.size();
        if (hasPort) rest = text.substr(closing + 2);
    } else if (const auto colon = text.find(':'); colon != std::string::npos) {
        // The split is at the first colon. An unbracketed "fe80::1" therefore gives address "fe80"
        // and rest ":1", which is not a decimal number and so is refused.
        t.address = text.substr(0, colon);
        hasPort = true;
        rest = text.substr(colon + 1);
    } else {
        t.address = text;
    }
    // This refuses ":8200" and "[]".
    if (t.address.empty()) return Error("в адресе " + text + " не указан IP-адрес, имя узла или порт ККТ");
    if (!hasPort) {
        // Without a port, serial targets get 115200 baud and network targets port 8200.
        t.number = t.isCom ? 115200 : 8200;
        return t;
    }
    auto number = t.isCom ? parseBaudRate(rest, text) : parsePortNumber(rest, text);
    if (!number.ok()) return number.error();
    t.number = number.value();
    return t;
}

Error checkDialledAddress(const driver::Config& config) {
    // Serial configs pass whatever their address; only TCP configs must pass isAddressOrHostName.
    if (config.ConnectionType != driver::kConnectionTcp || isAddressOrHostName(config.IPAddress)) return {};
    return Error("неверный адрес «" + config.IPAddress + "»: ожидается IP-адрес или имя узла");
}

std::string extractSNFromProfileString(const std::string& text) {
    // This takes the text before the first " - ", or the whole text when there is none. Only one
    // leading "SN" is removed, so "SNSN1" gives "SN1".
    std::string sn = text.substr(0, text.find(" - "));
    if (sn.size() >= 2 && startsWith(sn, "SN")) sn.erase(0, 2);
    return sn;
}

std::string getConnString(const driver::Config& config) {
    // Any nonzero connection type is shown as a network target, matching ConnectionProfile's rule.
    if (config.ConnectionType != 0) return config.IPAddress + ":" + std::to_string(config.TCPPort);
    return config.ComName + ":" + std::to_string(config.BaudRate);
}

Result<driver::Config> configFromTarget(const std::string& text) {
    driver::Config config;
    // The timeout is fixed at 3000 here, whereas configFromProfile uses driver::kDefaultTimeoutMs.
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
