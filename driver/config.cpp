/*
 * Converts Config to and from JSON under camel-case keys. Writing leaves out empty texts and zero
 * numbers, except connectionType. Reading starts from a default Config, so the logger and trace
 * are never taken from JSON.
 */
#include "driver/config.h"

#include <nlohmann/json.hpp>

namespace ts::driver {

void to_json(nlohmann::json& j, const Config& c) {
    j = nlohmann::json::object();
    j["connectionType"] = c.ConnectionType;
    if (!c.IPAddress.empty()) j["ipAddress"] = c.IPAddress;
    if (c.TCPPort != 0) j["tcpPort"] = c.TCPPort;
    if (!c.ComName.empty()) j["comName"] = c.ComName;
    if (c.BaudRate != 0) j["baudRate"] = c.BaudRate;
    if (c.Timeout != 0) j["timeout"] = c.Timeout;
}

void from_json(const nlohmann::json& j, Config& c) {
    // Resetting first means a key missing from the JSON leaves zero or empty rather than the
    // caller's earlier value, and it also clears any logger or trace already set on c.
    c = Config{};
    c.ConnectionType = j.value("connectionType", 0);
    c.IPAddress = j.value("ipAddress", std::string());
    c.TCPPort = j.value("tcpPort", 0);
    c.ComName = j.value("comName", std::string());
    c.BaudRate = j.value("baudRate", 0);
    c.Timeout = j.value("timeout", int64_t{0});
}

}  // namespace ts::driver
