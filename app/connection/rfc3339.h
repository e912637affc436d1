// RFC 3339 date-times with nanoseconds, as profiles.json stores them.
#pragma once

#include <chrono>
#include <string>

#include "common/error.h"
#include "common/error_kinds.h"

namespace ts::app {

using ProfileTime = std::chrono::sys_time<std::chrono::nanoseconds>;

// Local time with its offset ("Z" when the offset is zero) and the
// fractional seconds the moment has, trailing zeros dropped:
// 2024-03-05T14:07:31.5123456+03:00. The zero ProfileTime (never set) is
// written 0001-01-01T00:00:00Z.
std::string formatRfc3339Local(ProfileTime time);

// Accepts "Z" or a ±HH:MM offset and up to nine fractional digits.
// 0001-01-01T00:00:00Z reads back as the zero ProfileTime; other moments
// outside the years 1678 to 2262, and more than nine fractional digits, are
// refused with kTimeNotRepresentable.
Result<ProfileTime> parseRfc3339(const std::string& text);

}  // namespace ts::app
