/*
 * Converts ProfileTime to and from RFC 3339 text. formatRfc3339Local gets the calendar fields and
 * the UTC offset of the moment's local zone from the local_time helpers and prints them.
 * parseRfc3339 checks the fixed date-time layout position by position, then reads an optional
 * fraction and a "Z" or ±HH:MM offset, and turns the wall time into UTC nanoseconds since the
 * epoch. Both map kZeroText to the zero ProfileTime, so a never-set time survives a write and a
 * read.
 */
#include "app/connection/rfc3339.h"

#include <cstdio>
#include <ctime>
#include <limits>

#include "common/local_time.h"
#include "common/text.h"

namespace ts::app {
namespace {

using namespace std::chrono;

constexpr const char* kZeroText = "0001-01-01T00:00:00Z";

Error notRfc3339(const std::string& text) { return Error("not an RFC 3339 time: \"" + text + "\""); }

}  // namespace

std::string formatRfc3339Local(ProfileTime time) {
    if (time == ProfileTime{}) return kZeroText;
    // floor rounds down, not toward zero, so nanos is never negative: -1.25 s gives secs -2 s and
    // nanos 750000000.
    const auto secs = floor<seconds>(time);
    const auto nanos = (time - secs).count();
    const std::time_t t = static_cast<std::time_t>(secs.time_since_epoch().count());
    const std::tm local = localFields(t);

    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string out = buf;
    if (nanos != 0) {
        std::snprintf(buf, sizeof buf, ".%09lld", static_cast<long long>(nanos));
        std::string frac = buf;
        while (frac.back() == '0') frac.pop_back();
        out += frac;
    }
    const long offset = utcOffsetSeconds(t);
    if (offset == 0) return out + "Z";
    // The offset is printed from its absolute value in minutes: -12600 s is 210 min, which prints
    // "-03:30".
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return out + buf;
}

Result<ProfileTime> parseRfc3339(const std::string& text) {
    if (text == kZeroText) return ProfileTime{};
    int year, month, day, hour, minute, second;
    // With at least 20 characters, every fixed index read here and text[19] below are in range.
    if (text.size() < 20 || !digitsAt(text, 0, 4, year) || text[4] != '-' ||
        !digitsAt(text, 5, 2, month) || text[7] != '-' || !digitsAt(text, 8, 2, day) ||
        text[10] != 'T' || !digitsAt(text, 11, 2, hour) || text[13] != ':' ||
        !digitsAt(text, 14, 2, minute) || text[16] != ':' || !digitsAt(text, 17, 2, second)) {
        return notRfc3339(text);
    }
    const year_month_day date{std::chrono::year(year), std::chrono::month(unsigned(month)),
                              std::chrono::day(unsigned(day))};
    // date.ok() refuses impossible days such as February 30. A 60th second is refused as well.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) return notRfc3339(text);

    size_t pos = 19;
    int64_t nanos = 0;
    bool finerThanNanos = false;
    if (text[pos] == '.') {
        const size_t start = ++pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
        const size_t count = pos - start;
        if (count == 0) return notRfc3339(text);
        finerThanNanos = count > 9;
        // The fraction is padded or cut to nine digits: ".5" gives 500000000. A longer fraction
        // keeps its first nine digits and is refused below.
        for (size_t i = 0; i < 9; ++i) nanos = nanos * 10 + (i < count ? text[start + i] - '0' : 0);
    }
    int64_t offsetSeconds = 0;
    if (pos < text.size() && text[pos] == 'Z' && pos + 1 == text.size()) {
        offsetSeconds = 0;
    } else if (pos + 6 == text.size() && (text[pos] == '+' || text[pos] == '-') && text[pos + 3] == ':') {
        int oh, om;
        if (!digitsAt(text, pos + 1, 2, oh) || !digitsAt(text, pos + 4, 2, om) || oh > 23 || om > 59) {
            return notRfc3339(text);
        }
        offsetSeconds = (oh * 3600 + om * 60) * (text[pos] == '-' ? -1 : 1);
    } else {
        return notRfc3339(text);
    }

    // This check comes after the offset is read, so malformed text still gets the general message
    // first.
    if (finerThanNanos) return Error("time finer than a nanosecond: \"" + text + "\"", kTimeNotRepresentable);

    const auto wall = sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
    const int64_t utcSeconds = wall.time_since_epoch().count() - offsetSeconds;
    // kLimit keeps utcSeconds * 1e9 + nanos inside int64_t. That span is about 292 years either
    // side of 1970.
    constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 1'000'000'000 - 1;
    if (utcSeconds > kLimit || utcSeconds < -kLimit) {
        return Error("time out of range: \"" + text + "\"", kTimeNotRepresentable);
    }
    return ProfileTime(nanoseconds(utcSeconds * 1'000'000'000 + nanos));
}

}  // namespace ts::app
