/*
 * Turns wall-clock seconds to and from the register's text layouts. Seconds are always broken down
 * as UTC fields, so a value formats as exactly the fields it was made from, with no zone shift.
 * hostWallSeconds reads the host's local fields as if they were UTC, and parsing rejects malformed
 * text and days a month does not have.
 */
#include "sim/device_clock.h"

#include <cstdio>
#include <ctime>

#include "common/local_time.h"

namespace ts::sim {
namespace {

std::tm brokenDown(int64_t wall) {
    return utcFields(static_cast<std::time_t>(wall));
}

std::string format(int64_t wall, const char* layout) {
    const std::tm tm = brokenDown(wall);
    char buf[64];
    std::strftime(buf, sizeof buf, layout, &tm);
    return buf;
}

}  // namespace

int64_t hostWallSeconds() {
    std::tm local = localFields(std::time(nullptr));
    // Local 12:00 in a zone three hours ahead of UTC gives seconds that format back as 12:00.
    return static_cast<int64_t>(fromUtcFields(local));
}

std::optional<int64_t> parseDeviceDateTime(const std::string& date, const std::string& time) {
    // %n stores how many characters were read, so comparing it with the length rejects trailing
    // text.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    if (date.size() != 10 || std::sscanf(date.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used) != 3 ||
        used != 10) {
        return std::nullopt;
    }
    if ((time.size() != 7 && time.size() != 8) ||
        std::sscanf(time.c_str(), "%2d:%2d:%2d%n", &h, &mi, &s, &used) != 3 ||
        used != static_cast<int>(time.size())) {
        return std::nullopt;
    }
    // Days up to 31 pass here for any month; the check after conversion catches the rest.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0) {
        return std::nullopt;
    }
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    const int64_t wall = fromUtcFields(tm);
    // Conversion rolls 31 April over into 1 May, so the day read back no longer matches.
    if (brokenDown(wall).tm_mday != d) return std::nullopt;  // 31 April and the like
    return wall;
}

std::string deviceDate(int64_t wall) { return format(wall, "%Y-%m-%d"); }
std::string deviceTime(int64_t wall) { return format(wall, "%H:%M:%S"); }
std::string deviceShortTime(int64_t wall) { return format(wall, "%H:%M"); }
std::string documentStamp(int64_t wall) { return format(wall, "%d-%m-%yT%H:%M"); }
std::string paperStamp(int64_t wall) { return format(wall, "%d.%m.%Y %H:%M"); }

int64_t addMonths(int64_t wall, int months) {
    std::tm tm = brokenDown(wall);
    const int day = tm.tm_mday;
    // Starting from day 1 keeps the month step from spilling into the following month.
    tm.tm_mday = 1;
    tm.tm_mon += months;
    fromUtcFields(tm);  // normalises month and year
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int year = tm.tm_year + 1900;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int last = kDays[tm.tm_mon] + (tm.tm_mon == 1 && leap ? 1 : 0);
    // 31 January plus one month gives February with a last day of 28, or 29 in a leap year, so the
    // day is clamped to that.
    tm.tm_mday = day < last ? day : last;
    return fromUtcFields(tm);
}

}  // namespace ts::sim
