/*
 * Reads and writes device clock text in the DD.MM.YYYY HH:MM:SS form and compares a device's time
 * with a reference. parseDisplayTime and formatDisplayTime undo each other for valid times.
 * CompareTimes parses the device text and measures the absolute gap against a five-minute
 * tolerance.
 */
#include "settings/time_logic.h"

#include <cstdio>

#include "common/text.h"

namespace ts::settings {
namespace {

constexpr std::chrono::seconds kTolerance{300};

}  // namespace

std::optional<WallTime> parseDisplayTime(const std::string& text) {
    // DD.MM.YYYY HH:MM:SS
    if (text.size() != 19 || text[2] != '.' || text[5] != '.' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    int day, month, year, hour, minute, second;
    if (!digitsAt(text, 0, 2, day) || !digitsAt(text, 3, 2, month) || !digitsAt(text, 6, 4, year) ||
        !digitsAt(text, 11, 2, hour) || !digitsAt(text, 14, 2, minute) || !digitsAt(text, 17, 2, second)) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // year_month_day::ok rejects a day past the month's end, such as 30.02.2024, and the hour
    // check rejects 24:00:00.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    return std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
           std::chrono::seconds(second);
}

std::string formatDisplayTime(WallTime time) {
    const auto days = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date(days);
    // hh_mm_ss splits the time since midnight into hours, minutes and seconds.
    const std::chrono::hh_mm_ss clock(time - days);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u.%02u.%04d %02d:%02d:%02d", unsigned(date.day()),
                  unsigned(date.month()), int(date.year()), int(clock.hours().count()),
                  int(clock.minutes().count()), int(clock.seconds().count()));
    return buf;
}

TimeComparison TimeLogic::CompareTimes(const std::string& deviceTime, WallTime reference) const {
    const auto device = parseDisplayTime(deviceTime);
    // Device text that does not parse, such as a status message, gives status 2 with zero
    // difference.
    if (!device) return {std::chrono::seconds(0), 2};
    // Subtracting the smaller time from the larger keeps the duration non-negative.
    const auto diff = reference > *device ? reference - *device : *device - reference;
    return {diff, diff <= kTolerance ? 0 : 1};
}

}  // namespace ts::settings
