#include "settings/time_logic.h"

#include <cstdio>

namespace ts::settings {
namespace {

constexpr std::chrono::seconds kTolerance{300};

// Reads exactly `width` ASCII digits.
bool digits(const std::string& text, size_t pos, size_t width, int& out) {
    out = 0;
    for (size_t i = pos; i < pos + width; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

std::optional<WallTime> parseDisplayTime(const std::string& text) {
    // DD.MM.YYYY HH:MM:SS
    if (text.size() != 19 || text[2] != '.' || text[5] != '.' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    int day, month, year, hour, minute, second;
    if (!digits(text, 0, 2, day) || !digits(text, 3, 2, month) || !digits(text, 6, 4, year) ||
        !digits(text, 11, 2, hour) || !digits(text, 14, 2, minute) || !digits(text, 17, 2, second)) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    return std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
           std::chrono::seconds(second);
}

std::string formatDisplayTime(WallTime time) {
    const auto days = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date(days);
    const std::chrono::hh_mm_ss clock(time - days);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u.%02u.%04d %02d:%02d:%02d", unsigned(date.day()),
                  unsigned(date.month()), int(date.year()), int(clock.hours().count()),
                  int(clock.minutes().count()), int(clock.seconds().count()));
    return buf;
}

TimeComparison TimeLogic::CompareTimes(const std::string& deviceTime, WallTime reference) const {
    const auto device = parseDisplayTime(deviceTime);
    if (!device) return {std::chrono::seconds(0), 2};
    const auto diff = reference > *device ? reference - *device : *device - reference;
    return {diff, diff <= kTolerance ? 0 : 1};
}

}  // namespace ts::settings
