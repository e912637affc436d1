// Dates and times as the device and the archive documents write them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "driver/records.h"

namespace ts::driver {

// Reads `text` against a form in which Y is a four-digit year, y a two-digit
// year (69..99 → 19xx, 00..68 → 20xx), M, D, m, s two-digit month, day,
// minutes, seconds, h an hour of one or two digits; any other character must
// appear as it stands. The whole text must fit and the values must make a real
// date and time.
std::optional<DateTime> parseDateTimeForm(std::string_view text, std::string_view form);

// The device's form, 2024-03-15T09:05:00 (hour of one or two digits).
Result<DateTime> parseDeviceDateTime(const std::string& text);

std::string formatDeviceDate(const DateTime& value);  // 2024-03-15
std::string formatDeviceTime(const DateTime& value);  // 09:05:00
std::string formatDeviceDateTime(const DateTime& value);  // 2024-03-15T09:05:00

}  // namespace ts::driver
