/*
 * Reads every service setting from the driver in a fixed order and never stops at a failed query:
 * each failure is recorded by operation name and the read goes on. keep is the single place that
 * turns a Result into an optional while appending its error to Failures. snapshotFromDevice fills
 * absent records with default-built ones. firstSnapshotFailure uses snapshotQuery to skip failures
 * of queries the snapshot takes nothing from.
 */
#include "app/service/settings_read.h"

namespace ts::app {
namespace {

template <class T>
std::optional<T> keep(Result<T> result, const char* name, DeviceSettings& out) {
    // The Result is taken by value, so its value can be moved out.
    if (result.ok()) return std::move(result.value());
    out.Failures.emplace_back(name, result.error());
    return std::nullopt;
}

}  // namespace

DeviceSettings ReadAllSettings(driver::Driver& d) {
    DeviceSettings r;
    r.Time = keep(d.GetDateTime(), "GetDateTime", r).value_or(driver::DateTime{});
    r.Ofd = keep(d.GetOfdSettings(), "GetOfdSettings", r);
    r.Oism = keep(d.GetOismSettings(), "GetOismSettings", r);
    r.Lan = keep(d.GetLanSettings(), "GetLanSettings", r);
    r.Printer = keep(d.GetPrinterSettings(), "GetPrinterSettings", r);
    r.Drawer = keep(d.GetMoneyDrawerSettings(), "GetMoneyDrawerSettings", r);
    r.Options = keep(d.GetOptions(), "GetOptions", r);
    r.Timezone = keep(d.GetTimezone(), "GetTimezone", r).value_or(0);
    r.Registration = keep(d.GetRegistrationData(), "GetRegistrationData", r);
    for (int header = 1; header <= 4; ++header) {
        // keep copies the name into Failures as a std::string, so this local only has to live
        // through the call.
        const std::string name = "GetHeader(" + std::to_string(header) + ")";
        // A failed header leaves no entry for that number, so Headers can hold fewer than four
        // keys.
        if (auto lines = keep(d.GetHeader(header), name.c_str(), r)) r.Headers[header] = std::move(*lines);
    }
    return r;
}

settings::SettingsSnapshot snapshotFromDevice(const DeviceSettings& read) {
    settings::SettingsSnapshot s;
    s.Ofd = read.Ofd.value_or(driver::OfdSettings{});
    // Only Addr and Port come from the device; the middle field of the snapshot's Oism is set to
    // empty text.
    if (read.Oism) s.Oism = {read.Oism->Addr, "", read.Oism->Port};
    s.Lan = read.Lan.value_or(driver::LanSettings{});
    s.Timezone = read.Timezone;
    s.Printer = read.Printer.value_or(driver::PrinterSettings{});
    s.Drawer = read.Drawer.value_or(driver::DrawerSettings{});
    s.Options = read.Options.value_or(driver::DeviceOptions{});
    s.Cliches = read.Headers;
    return s;
}

bool snapshotQuery(const std::string& query) {
    // Matched by exact name, so every "GetHeader(n)" counts as a snapshot query.
    return query != "GetDateTime" && query != "GetRegistrationData";
}

std::optional<std::pair<std::string, Error>> firstSnapshotFailure(const DeviceSettings& read) {
    for (const auto& failure : read.Failures) {
        if (snapshotQuery(failure.first)) return failure;
    }
    return std::nullopt;
}

}  // namespace ts::app
