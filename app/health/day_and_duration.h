// The two readings of time the register's checks share: the day of a device
// date, and a length of time in words.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace ts::app {

// The day of a device date, "2024-03-15" (a time after it is ignored) or
// "15.03.2024"; none for anything else.
std::optional<std::chrono::sys_days> deviceDay(const std::string& text);

// "42 с", "5 мин 3 с", "2 ч 10 мин", "3 дн. 4 ч".
std::string durationText(int64_t seconds);

}  // namespace ts::app
