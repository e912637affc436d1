/*
 * Reads the day out of a register's date text, and words a count of seconds in its two largest
 * units.
 */
#include "app/health/day_and_duration.h"

#include "app/service/service_clock.h"
#include "common/format.h"
#include "driver/date_time_text.h"

namespace ts::app {

std::optional<std::chrono::sys_days> deviceDay(const std::string& text) {
    const std::string date = text.substr(0, 10);
    // Only 'T' or a space may follow the ten date characters: "2024-03-15T10:00" passes,
    // "15.03.20245" is refused.
    if (text.size() > 10 && text[10] != 'T' && text[10] != ' ') return std::nullopt;
    auto parsed = driver::parseDateTimeForm(date, "Y-M-D");
    if (!parsed) parsed = driver::parseDateTimeForm(date, "D.M.Y");
    if (!parsed) return std::nullopt;
    return std::chrono::floor<std::chrono::days>(wallTimeOf(*parsed));
}

std::string durationText(int64_t seconds) {
    if (seconds < 60) return format("%d с", seconds);
    if (seconds < 3600) return format("%d мин %d с", seconds / 60, seconds % 60);
    if (seconds < 86400) return format("%d ч %d мин", seconds / 3600, seconds % 3600 / 60);
    // Beyond a day only days and hours show: 90061 s gives "1 дн. 1 ч".
    return format("%d дн. %d ч", seconds / 86400, seconds % 86400 / 3600);
}

}  // namespace ts::app
