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

// The changes kept for writing (the review may have dropped some), each
// made to write only what was kept: a record the device takes only whole is
// written as read, with the new values of its kept changes; a field whose
// change was dropped keeps the device's value. Changes of other Compare
// calls, and those without a record, are left as they are.
std::vector<Change> writeOnlyKept(std::vector<Change> kept);

// Whether a header line as edited differs from the line as read at `index`
// of `read`; a line the device did not report reads as an empty text in the
// default format, and an empty format is the default one ("000000"). A line
// emptied is a change like any other. Compare and the
// bold rows of the header table both ask this.
bool clicheLineChanged(const std::vector<driver::ClicheLineData>& read, size_t index,
                       const driver::ClicheLineData& edited);

// Display name of a header number 1 to 4 ("Заголовок", ...); empty otherwise.
std::string clicheHeaderName(int header);

}  // namespace ts::settings
