/*
 * Converts between the device's DateTime fields, the zone-less WallTime used by
 * settings::TimeLogic, and the DD.MM.YYYY HH:MM:SS display text. It also picks the colour of the
 * device-clock label. A wall time is days since the epoch plus a time of day, so the PC's local
 * fields are taken as they stand, with no zone shift.
 */
#include "app/service/service_clock.h"

#include <cstdio>
#include <ctime>

#include "common/local_time.h"

namespace ts::app {
namespace {

using namespace std::chrono;

constexpr Rgb kGreen{0, 128, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlack{0, 0, 0};

// E.g. 2030, 12, 31, 23, 59, 58 → sys_days(2030-12-31) + 23h + 59m + 58s.
settings::WallTime wallTimeOf(int year, int month, int day, int hour, int minute, int second) {
    const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    return sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
}

}  // namespace

settings::WallTime pcWallTime() {
    // std::tm counts years from 1900 and months from 0, hence the +1900 and +1.
    const std::tm local = localFields(system_clock::to_time_t(system_clock::now()));
    return wallTimeOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                      local.tm_sec);
}

std::string displayTimeOf(const driver::DateTime& t) {
    // The buffer is larger than the 19 characters of the layout, so wider field values still fit.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", t.Day, t.Month, t.Year, t.Hour, t.Minute,
                  t.Second);
    return buf;
}

settings::WallTime wallTimeOf(const driver::DateTime& t) {
    return wallTimeOf(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second);
}

driver::DateTime deviceTimeOf(settings::WallTime time) {
    // Flooring to whole days keeps the time of day non-negative even before the epoch.
    const auto days = floor<std::chrono::days>(time);
    const year_month_day date(days);
    const hh_mm_ss clock(time - days);
    return {int(date.year()), int(unsigned(date.month())), int(unsigned(date.day())),
            int(clock.hours().count()), int(clock.minutes().count()), int(clock.seconds().count())};
}

// Status 0 is green, 1 is red, and any other value is black.
Rgb clockStatusColour(int status) {
    switch (status) {
        case 0: return kGreen;
        case 1: return kRed;
        default: return kBlack;
    }
}

Rgb kktClockColour(const std::string& kktTime, settings::WallTime target) {
    return clockStatusColour(settings::TimeLogic{}.CompareTimes(kktTime, target).Status);
}

std::optional<Rgb> kktClockColour(const std::string& kktTime, const std::string& targetText) {
    const auto target = settings::parseDisplayTime(targetText);
    // A target that does not parse gives no colour, so the caller leaves the label as it is.
    if (!target) return std::nullopt;
    return kktClockColour(kktTime, *target);
}

std::optional<std::string> advanceDeviceClock(const std::string& kktTime) {
    const auto shown = settings::parseDisplayTime(kktTime);
    if (!shown) return std::nullopt;
    // E.g. "31.12.2030 23:59:59" becomes "01.01.2031 00:00:00".
    return settings::formatDisplayTime(*shown + seconds(1));
}

Result<driver::DateTime> parseTimeToSet(const std::string& text) {
    const auto time = settings::parseDisplayTime(text);
    if (!time) return Error(kTimeFormatErrorText);
    return deviceTimeOf(*time);
}

}  // namespace ts::app
