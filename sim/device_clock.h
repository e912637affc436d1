// The register's own clock: the host's local wall-clock time plus an offset
// that SET DATE/TIME changes. Times are wall-clock seconds (no time zone).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ts::sim {

int64_t hostWallSeconds();

// "2024-03-15" and "9:05:00" or "09:05:00"; empty on anything else.
std::optional<int64_t> parseDeviceDateTime(const std::string& date, const std::string& time);

std::string deviceDate(int64_t wall);       // 2024-03-15
std::string deviceTime(int64_t wall);       // 09:05:00
std::string deviceShortTime(int64_t wall);  // 09:05
std::string documentStamp(int64_t wall);    // 15-03-24T09:05, as archive documents carry it
std::string paperStamp(int64_t wall);       // 15.03.2024 09:05
// Calendar months later, the day kept (clamped to the month's length).
int64_t addMonths(int64_t wall, int months);

}  // namespace ts::sim
