// Judging whether the device clock is far from a reference time.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace ts::settings {

// A wall-clock reading without zone, as the service tab shows it.
using WallTime = std::chrono::sys_seconds;

// "DD.MM.YYYY HH:MM:SS", every field zero-padded; read as UTC. None when the
// text does not have that layout or names no real date.
std::optional<WallTime> parseDisplayTime(const std::string& text);
std::string formatDisplayTime(WallTime time);

struct TimeComparison {
    std::chrono::seconds Difference{0};  // absolute
    int Status = 0;                      // 0 within 300 s, 1 further apart, 2 unreadable
};

struct TimeLogic {
    TimeComparison CompareTimes(const std::string& deviceTime, WallTime reference) const;
};

}  // namespace ts::settings
