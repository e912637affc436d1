/*
 * Parses date and time text against a form string one token at a time. A letter reads a run of
 * digits into a DateTime field, and any other character must match exactly. The result is accepted
 * only when the whole text is used and the values make a real calendar date and time. Formatting
 * builds the device's zero-padded date, time and combined texts.
 */
#include "driver/date_time_text.h"

#include <cstdio>

#include "driver/text_encoding.h"

namespace ts::driver {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads between minDigits and maxDigits digits (as many as there are) at pos.
bool readNumber(std::string_view text, size_t& pos, int minDigits, int maxDigits, int& out) {
    int count = 0;
    int value = 0;
    while (count < maxDigits && pos < text.size() && isDigit(text[pos])) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++count;
    }
    if (count < minDigits) return false;
    out = value;
    return true;
}

// The Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool isValid(const DateTime& v) {
    // The month range is checked before daysInMonth is called, so the && short-circuit keeps kDays
    // from being indexed with a month outside 1 to 12.
    return v.Month >= 1 && v.Month <= 12 && v.Day >= 1 && v.Day <= daysInMonth(v.Year, v.Month) &&
           v.Hour >= 0 && v.Hour <= 23 && v.Minute >= 0 && v.Minute <= 59 && v.Second >= 0 &&
           v.Second <= 59;
}

std::string twoDigits(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

}  // namespace

std::optional<DateTime> parseDateTimeForm(std::string_view text, std::string_view form) {
    DateTime v;
    size_t pos = 0;
    for (char token : form) {
        bool ok = true;
        switch (token) {
            case 'Y': ok = readNumber(text, pos, 4, 4, v.Year); break;
            case 'y':
                ok = readNumber(text, pos, 2, 2, v.Year);
                // The two-digit year pivots at 69: "69" gives 1969, "68" gives 2068.
                v.Year += v.Year >= 69 ? 1900 : 2000;
                break;
            case 'M': ok = readNumber(text, pos, 2, 2, v.Month); break;
            case 'D': ok = readNumber(text, pos, 2, 2, v.Day); break;
            case 'h': ok = readNumber(text, pos, 1, 2, v.Hour); break;
            case 'm': ok = readNumber(text, pos, 2, 2, v.Minute); break;
            case 's': ok = readNumber(text, pos, 2, 2, v.Second); break;
            // A literal form character such as '-', 'T' or ':' must be the next text character,
            // and it is consumed.
            default: ok = pos < text.size() && text[pos++] == token; break;
        }
        if (!ok) return std::nullopt;
    }
    // Leftover text is refused ("2024-03-15T09:05:00Z" fails on the 'Z'), and so are impossible
    // values such as February 30 or minute 60.
    if (pos != text.size() || !isValid(v)) return std::nullopt;
    return v;
}

Result<DateTime> parseDeviceDateTime(const std::string& text) {
    // "2024-03-15T9:05:00" is accepted because the hour takes one or two digits.
    if (auto v = parseDateTimeForm(text, "Y-M-DTh:m:s")) return *v;
    return Error("parsing time \"" + echoText(text) + "\": not a valid date and time in the form YYYY-MM-DDTHH:MM:SS");
}

std::string formatDeviceDate(const DateTime& value) {
    char buf[32];
    // The year is padded to four digits, so year 5 becomes "0005-".
    std::snprintf(buf, sizeof buf, "%04d-", value.Year);
    return buf + twoDigits(value.Month) + "-" + twoDigits(value.Day);
}

std::string formatDeviceTime(const DateTime& value) {
    return twoDigits(value.Hour) + ":" + twoDigits(value.Minute) + ":" + twoDigits(value.Second);
}

std::string formatDeviceDateTime(const DateTime& value) {
    return formatDeviceDate(value) + "T" + formatDeviceTime(value);
}

}  // namespace ts::driver
