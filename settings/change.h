// One difference between two snapshots, able to write itself to a device.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "common/error.h"
#include "driver/driver.h"

namespace ts::settings {

// Write order class: changes are written in ascending priority.
enum Priority : int {
    PriorityNormal = 0,   // printer, drawer, time zone, options, OFD, OISM
    PriorityCliche = 1,   // header and footer lines
    PriorityNetwork = 2,  // LAN: the device restarts its network afterwards
};

// A value shown to the user: a text, or an integer shown in decimal.
using ChangeValue = std::variant<std::string, int64_t>;

std::string displayText(const ChangeValue& value);

using ApplyFunc = std::function<Error(driver::Driver&)>;

struct Change {
    std::string ID;
    std::string Description;
    ChangeValue OldValue;
    ChangeValue NewValue;
    settings::Priority Priority = PriorityNormal;
    // One device call; its error is returned unchanged. Never reads the
    // display values above.
    settings::ApplyFunc ApplyFunc;
};

}  // namespace ts::settings
