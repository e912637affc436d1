/*
 * Checks the values of a parsed settings snapshot and turns a settings file's text into a checked
 * snapshot. parseSettingsFile parses the JSON first, then calls checkSettingsValues. That function
 * walks a fixed list of per-field checks in order and stops at the first refusal, so at most one
 * value error is reported per file. Every refusal is built by fieldValueError as one Russian
 * message naming the field. parseSettingsFile then prefixes any error, from parsing or from
 * checking, with the path.
 */
#include "app/service/settings_file.h"

#include <functional>
#include <vector>

#include "app/connection/connection_target.h"
#include "app/service/service_tables.h"
#include "common/ipv4_text.h"
#include "settings/snapshot_json.h"

namespace ts::app {
namespace {

using settings::SettingsSnapshot;

constexpr int64_t kMinPort = 1;
constexpr int64_t kMaxPort = 65535;

// Four decimal parts 0–255 and nothing else ("1.2.3" and "300.1.1.1" are not).
bool isIpv4(const std::string& text) { return parseIpv4(text).has_value(); }

// Example: field "Lan.Port", shown "0" and the port reason give "поле «Lan.Port»: 0 — порт вне
// диапазона 1–65535".
Error fieldValueError(const std::string& field, const std::string& shown, const std::string& what) {
    return Error("поле «" + field + "»: " + shown + " — " + what);
}

Error checkTimezone(const SettingsSnapshot& s) {
    // Timezone is written as decimal text and must equal some item's Code exactly; an empty list
    // refuses every value.
    for (const NV& item : serviceComboItems().Timezone) {
        if (item.Code == std::to_string(s.Timezone)) return {};
    }
    return fieldValueError("Timezone", std::to_string(s.Timezone),
                           "нет в списке часовых поясов (2–12 или 254 «Не настроено»)");
}

Error checkPort(const std::string& field, int64_t port) {
    // Both ends are inclusive: 1 and 65535 pass, 0 and 65536 are refused.
    if (port >= kMinPort && port <= kMaxPort) return {};
    return fieldValueError(field, std::to_string(port), "порт вне диапазона 1–65535");
}

Error checkIpv4(const std::string& field, const std::string& text) {
    if (isIpv4(text)) return {};
    return fieldValueError(field, "«" + text + "»", "не IP-адрес");
}

// An OFD or OISM server: an address or host name and a port, or neither.
Error checkServer(const std::string& group, const std::string& addr, int64_t port) {
    // Empty address with port 0 passes as not set up. An empty address with a non-zero port fails
    // the address check. A valid address with port 0 fails the port check.
    if (addr.empty() && port == 0) return {};
    if (!isAddressOrHostName(addr)) {
        return fieldValueError(group + ".Addr", "«" + addr + "»", "не адрес и не имя сервера");
    }
    return checkPort(group + ".Port", port);
}

// Each a field of the file as the form would refuse it.
const std::vector<std::function<Error(const SettingsSnapshot&)>>& valueChecks() {
    // Built once, on the first call. The list order is the report order, so a bad OFD server is
    // named before any bad LAN field.
    static const std::vector<std::function<Error(const SettingsSnapshot&)>> checks{
        [](const SettingsSnapshot& s) { return checkServer("Ofd", s.Ofd.Addr, s.Ofd.Port); },
        [](const SettingsSnapshot& s) { return checkServer("Oism", s.Oism.Addr, s.Oism.Port); },
        [](const SettingsSnapshot& s) { return checkIpv4("Lan.Addr", s.Lan.Addr); },
        [](const SettingsSnapshot& s) { return checkIpv4("Lan.Mask", s.Lan.Mask); },
        [](const SettingsSnapshot& s) { return checkIpv4("Lan.Gw", s.Lan.Gw); },
        // No control shows DNS; empty is left as the device has it.
        [](const SettingsSnapshot& s) { return s.Lan.Dns.empty() ? Error{} : checkIpv4("Lan.Dns", s.Lan.Dns); },
        [](const SettingsSnapshot& s) { return checkPort("Lan.Port", s.Lan.Port); },
        checkTimezone,
    };
    return checks;
}

}  // namespace

Error checkSettingsValues(const SettingsSnapshot& snapshot) {
    for (const auto& check : valueChecks()) {
        // An Error that tests true holds a refusal, and the first one ends the walk; later fields
        // are not looked at.
        if (Error err = check(snapshot)) return err;
    }
    return {};
}

Result<SettingsSnapshot> parseSettingsFile(const std::string& path, const std::string& text) {
    auto snapshot = settings::parseSnapshotJson(text);
    if (!snapshot.ok()) return Error::wrap(path, snapshot.error());
    // A snapshot that fails any check is never returned, only the wrapped refusal.
    if (Error err = checkSettingsValues(snapshot.value())) return Error::wrap(path, err);
    return snapshot;
}

}  // namespace ts::app
