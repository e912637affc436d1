// One complete set of a device's service settings.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "driver/records.h"

namespace ts::settings {

// Header numbers 1 to 4 → that header's lines in print order. A missing
// entry reads as an empty list.
using ClicheMap = std::map<int, std::vector<driver::ClicheLineData>>;

struct SettingsSnapshot {
    driver::OfdSettings Ofd;
    driver::ServerSettings Oism;  // Okp is carried, never compared
    driver::LanSettings Lan;
    int64_t Timezone = 0;
    driver::PrinterSettings Printer;  // Width and Length are never compared
    driver::DrawerSettings Drawer;
    driver::DeviceOptions Options;  // b0 is never compared
    ClicheMap Cliches;

    // True when every setting holds its zero value and no header is present.
    bool IsZero() const;

    // The lines of one header; empty when the snapshot has no entry for it.
    const std::vector<driver::ClicheLineData>& headerLines(int header) const;

    bool operator==(const SettingsSnapshot&) const = default;
};

}  // namespace ts::settings
