// Reading every service setting of a device in one pass.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "driver/driver.h"
#include "settings/snapshot.h"

namespace ts::app {

// What one read found. A failed record query leaves its record absent, a
// failed time-zone query gives 0, a failed time the zero time, and a failed
// header is left out of Headers.
struct DeviceSettings {
    driver::DateTime Time;
    std::optional<driver::OfdSettings> Ofd;
    std::optional<driver::OismSettings> Oism;
    std::optional<driver::LanSettings> Lan;
    std::optional<driver::PrinterSettings> Printer;
    std::optional<driver::DrawerSettings> Drawer;
    std::optional<driver::DeviceOptions> Options;
    int64_t Timezone = 0;
    std::optional<driver::RegData> Registration;
    settings::ClicheMap Headers;

    // Every failed query in order: its operation name ("GetOfdSettings",
    // "GetHeader(2)") and its error.
    std::vector<std::pair<std::string, Error>> Failures;
};

// GetDateTime, GetOfdSettings, GetOismSettings, GetLanSettings,
// GetPrinterSettings, GetMoneyDrawerSettings, GetOptions, GetTimezone,
// GetRegistrationData, then GetHeader 1 to 4 — in this order, every error
// kept and the read going on.
DeviceSettings ReadAllSettings(driver::Driver& driver);

// The snapshot of what was read, absent records as zero records.
settings::SettingsSnapshot snapshotFromDevice(const DeviceSettings& read);

// Whether a snapshot takes something from this query (every one but the
// time and the registration data); `query` as in DeviceSettings::Failures.
bool snapshotQuery(const std::string& query);

// The failure of a query that the snapshot depends on (every one but the
// time and the registration data); none when all of them succeeded.
std::optional<std::pair<std::string, Error>> firstSnapshotFailure(const DeviceSettings& read);

}  // namespace ts::app
