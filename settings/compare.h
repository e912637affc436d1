// Turning two snapshots into the ordered list of changes between them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "settings/change.h"
#include "settings/snapshot.h"

namespace ts::settings {

// `old` is the snapshot as read from the device, `current` the edited one.
// Either absent gives an empty list. The result is in the fixed order of the
// settings (printer, drawer, time zone, options b1..b9, OFD, OISM, LAN,
// header lines), not sorted by priority. The apply operations of whole
// records keep `current` alive and read it when they run.
std::vector<Change> Compare(const std::shared_ptr<const SettingsSnapshot>& old,
                            const std::shared_ptr<const SettingsSnapshot>& current);

// Display name of a header number 1 to 4 ("Заголовок", ...); empty otherwise.
std::string clicheHeaderName(int header);

}  // namespace ts::settings
