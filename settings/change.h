// One difference between two snapshots, able to write itself to a device.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "common/error.h"
#include "driver/driver.h"
#include "settings/snapshot.h"

namespace ts::settings {

// Write order class: changes are written in ascending priority.
enum Priority : int {
    PriorityNormal = 0,   // printer, drawer, time zone, options, OFD, OISM
    PriorityCliche = 1,   // header and footer lines
    PriorityNetwork = 2,  // LAN: the device restarts its network afterwards
};

// A value as the settings hold it: a text, an integer, the whole network
// record, or a header line with its format. The words the user reads are
// made from it in app/ (changeTexts), where the form's item lists are.
using ChangeValue = std::variant<std::string, int64_t, driver::LanSettings, driver::ClicheLineData>;

// The value in plain codes, for logs and tests: integers in decimal, the
// network record as "IP:…, Mask:…, GW:…, DNS:…, P:…", a header line as
// "\"FORMAT-TEXT\"".
std::string displayText(const ChangeValue& value);

using ApplyFunc = std::function<Error(driver::Driver&)>;

// Some fields of a record the device takes only whole (printer, drawer, OFD,
// OISM, LAN). Several changes may share one record: the record written holds
// the new value of each change kept for writing and the value read for every
// other field (writeOnlyKept in settings/compare.h).
struct RecordField {
    std::string record;                            // "Printer", "Ofd": the changes of one record
    std::shared_ptr<const SettingsSnapshot> old;   // as read from the device
    std::shared_ptr<const SettingsSnapshot> current;  // as edited
    // Copies this change's fields of the record from one snapshot into another.
    void (*take)(const SettingsSnapshot& from, SettingsSnapshot& into) = nullptr;
    // Writes the record as a snapshot holds it.
    std::function<ApplyFunc(const std::shared_ptr<const SettingsSnapshot>&)> write;
};

struct Change {
    std::string ID;
    std::string Description;
    ChangeValue OldValue;
    ChangeValue NewValue;
    settings::Priority Priority = PriorityNormal;
    // One device call; its error is returned unchanged. Never reads the
    // display values above.
    settings::ApplyFunc ApplyFunc;
    // Set for a change of a record written whole; empty for a setting written
    // on its own (an option, the time zone, a header line).
    std::shared_ptr<const RecordField> Field;
};

}  // namespace ts::settings
