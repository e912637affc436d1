// Judging what the health check read: each reading against its row of the
// thresholds, the FN's phases and flags from their tables.
#include <algorithm>
#include <cstdlib>

#include "app/health/day_and_duration.h"
#include "app/health/health.h"
#include "app/info_rows.h"
#include "app/service/service_clock.h"
#include "common/format.h"
#include "common/text.h"
#include "driver/date_time_text.h"

namespace ts::app {
namespace {

using std::chrono::sys_days;
using Level = HealthLevel;

// One row of the phase table: a phase code as fnPhaseCode gives it, and the level that phase is
// judged at.
struct PhaseLevel {
    int32_t phase;
    Level level;
};

// The phases a register meets; any other is a warning.
constexpr PhaseLevel kPhaseLevels[] = {
    {0x3, Level::Ok},       // fiscal mode: the register works
    {0x1, Level::Warning},  // ready for fiscalization: not registered yet
    {0x7, Level::Alert},    // archive closed: no more receipts
    {0xF, Level::Alert},    // archive closed and sent
};

// One FN warning flag: its single-bit mask, compared with each raised bit of the flag word, and
// its level and text.
struct FnFlag {
    uint32_t bit;
    Level level;
    const char* text;
};

// The FN's warning flags as it reports them; a bit not listed is a warning.
constexpr FnFlag kFnFlags[] = {
    {0x01, Level::Alert, "Срочная замена ФН"},
    {0x02, Level::Warning, "Ресурс ФН кончается: менее 30 дней"},
    {0x04, Level::Warning, "Память ФН заполнена на 90 %"},
    {0x08, Level::Warning, "Превышено время ожидания ответа ОФД"},
    {0x80, Level::Alert, "Критическая ошибка ФН"},
};

// Ages grow into trouble; the days left shrink into it.
Level fromAge(int64_t value, int64_t warningAt, int64_t alertAt) {
    // Both bounds are inclusive: with warning 20 and alert 25, an age of 19 is Ok, 20 warns and 25
    // alerts.
    return value >= alertAt ? Level::Alert : value >= warningAt ? Level::Warning : Level::Ok;
}
Level fromDaysLeft(int64_t value, int64_t warningBelow, int64_t alertBelow) {
    // Strict bounds: with 30 and 7, 30 days left is Ok, 29 warns, 6 alerts, and a negative count
    // (already expired) alerts.
    return value < alertBelow ? Level::Alert : value < warningBelow ? Level::Warning : Level::Ok;
}

HealthFinding noAnswer(const std::string& query, const Error& error) {
    // The query's name wraps the error, so the figure says which read failed.
    return {"no-answer", Level::Alert, "нет ответа", Error::wrap(query, error).message()};
}

std::string daysText(int64_t days) { return format("%d дн.", days); }

// "22.11" of a device date; the text as it came when it is none.
std::string dayMonthText(const std::string& text) {
    const std::string date = text.substr(0, 10);
    auto d = driver::parseDateTimeForm(date, "Y-M-D");
    if (!d) d = driver::parseDateTimeForm(date, "D.M.Y");
    if (!d) return text;
    // Pads to two digits: day 5 and month 3 give "05.03".
    const auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    return two(d->Day) + "." + two(d->Month);
}

// When the open shift began, "2024-03-15" or "15.03.2024" with "09:05:00"
// or "09:05".
std::optional<settings::WallTime> shiftOpened(const driver::ShiftStatus& shift) {
    // Each date form is tried with each time form, seconds first, and the first that parses wins;
    // a date or time that fits none gives no start.
    for (const char* dateForm : {"Y-M-D", "D.M.Y"}) {
        for (const char* timeForm : {"h:m:s", "h:m"}) {
            const auto at = driver::parseDateTimeForm(shift.Date + " " + shift.Time, std::string(dateForm) + " " + timeForm);
            if (at) return wallTimeOf(*at);
        }
    }
    return std::nullopt;
}

HealthFinding unsentFinding(const driver::ShiftOfdInfo& ofd, sys_days today, const HealthThresholds& limits) {
    // A count of zero or below is Ok, and the date is not looked at.
    if (ofd.Count <= 0) return {"unsent", Level::Ok, "Все документы переданы в ОФД", "0"};
    const auto first = deviceDay(ofd.Date);
    if (!first) {
        // The count is known but the age is not, so this finding stays a warning and never reaches
        // alert; the raw date is the figure.
        return {"unsent", Level::Warning, format("Не переданы в ОФД: %d, дата первого не прочитана", ofd.Count),
                ofd.Date};
    }
    // Whole days between the first unsent document's day and today: first on the 1st and today the
    // 21st gives 20, a warning by the defaults.
    const int64_t age = (today - *first).count();
    return {"unsent", fromAge(age, limits.unsentWarningDays, limits.unsentAlertDays),
            format("Не переданы в ОФД: %d, первый от %s", ofd.Count, dayMonthText(ofd.Date)), daysText(age)};
}

HealthFinding validityFinding(const driver::FnStatus& fn, sys_days today, const HealthThresholds& limits) {
    const auto end = deviceDay(fn.Valid);
    if (!end) return {"fn-validity", Level::Warning, "Срок действия ФН не прочитан", fn.Valid};
    // Negative once the end day has passed, and the text then says it expired.
    const int64_t left = (*end - today).count();
    return {"fn-validity", fromDaysLeft(left, limits.fnWarningDaysLeft, limits.fnAlertDaysLeft),
            format(left < 0 ? "Срок действия ФН истёк %s" : "Срок действия ФН до %s", fn.Valid), daysText(left)};
}

HealthFinding phaseFinding(const driver::FnStatus& fn) {
    Level level = Level::Warning;
    // A warning unless the code parses and matches a row of the table.
    if (const auto code = fnPhaseCode(fn.Phase)) {
        for (const PhaseLevel& p : kPhaseLevels) {
            if (p.phase == *code) level = p.level;
        }
    }
    return {"fn-phase", level, "Фаза ФН: " + decodeFnPhase(fn.Phase).text, fn.Phase};
}

std::vector<HealthFinding> flagFindings(const driver::FnStatus& fn) {
    std::string digits = trim(fn.Flag);
    if (digits.empty()) digits = "0";  // not reported: none raised
    // Read as hex with NumberForm's hexPrefix set. An unparsable word gives one warning in place
    // of the per-bit findings.
    const auto flags = hexValue<uint32_t>(digits, NumberForm{.hexPrefix = true});
    if (!flags) return {{"fn-flag", Level::Warning, "Флаги предупреждения ФН не прочитаны", fn.Flag}};
    if (*flags == 0) return {{"fn-flag", Level::Ok, "Предупреждений ФН нет", "0"}};
    std::vector<HealthFinding> found;
    // Each raised bit gives its own finding, lowest first: 0x81 gives "Срочная замена ФН" and then
    // "Критическая ошибка ФН", both alerts.
    for (int bit = 0; bit < 32; ++bit) {
        const uint32_t mask = uint32_t{1} << bit;
        if ((*flags & mask) == 0) continue;
        const auto known = std::find_if(std::begin(kFnFlags), std::end(kFnFlags),
                                        [mask](const FnFlag& f) { return f.bit == mask; });
        // The figure is the bit's mask, so bit 4 shows as "0x10".
        const std::string figure = format("0x%X", mask);
        if (known != std::end(kFnFlags)) {
            found.push_back({"fn-flag", known->level, known->text, figure});
        } else {
            found.push_back({"fn-flag", Level::Warning, format("Неизвестный флаг ФН, бит %d", bit), figure});
        }
    }
    return found;
}

// A shift open longer than a day: the register refuses receipts until it is
// closed; the register's own clock judges it when it was read.
HealthFinding shiftFinding(const driver::ShiftStatus& shift, settings::WallTime registerNow,
                           const HealthThresholds& limits) {
    const std::string number = std::to_string(shift.ShiftNum);
    // Any state other than "1" counts as closed.
    if (shift.State != "1") return {"shift", Level::Ok, format("Смена №%d закрыта", shift.ShiftNum), number};
    const auto opened = shiftOpened(shift);
    // An open shift whose start cannot be parsed stays Ok and has no duration.
    if (!opened) return {"shift", Level::Ok, format("Смена №%d открыта", shift.ShiftNum), number};
    // Clamped at zero when the start lies after the register's time.
    const int64_t open = std::max<int64_t>(0, (registerNow - *opened).count());
    // Strictly longer than the limits: exactly 24 h open is a warning, not an alert.
    const Level level = open > limits.shiftAlert.count()     ? Level::Alert
                        : open > limits.shiftWarning.count() ? Level::Warning
                                                             : Level::Ok;
    const char* form = level == Level::Alert ? "Смена №%d открыта больше 24 ч, чеки не пробиваются: закройте смену"
                                             : "Смена №%d открыта";
    return {"shift", level, format(form, shift.ShiftNum), durationText(open)};
}

HealthFinding clockFinding(const driver::DateTime& device, settings::WallTime now, const HealthThresholds& limits) {
    // Positive when the register is ahead of this computer. The level uses the absolute gap, so 6
    // minutes fast and 6 minutes slow both warn.
    const int64_t ahead = (wallTimeOf(device) - now).count();
    const int64_t apart = std::llabs(ahead);
    const char* text = ahead > 0 ? "Часы ККТ спешат" : ahead < 0 ? "Часы ККТ отстают" : "Часы ККТ точны";
    return {"clock", apart > limits.clockWarning.count() ? Level::Warning : Level::Ok, text, durationText(apart)};
}

HealthFinding powerFinding(int64_t power, bool restartFoundOnConnect) {
    // A restart is news, not a risk: the flag only says one happened.
    if (restartFoundOnConnect) {
        // The current flag value is not looked at in this case.
        return {"power", Level::Ok, "ККТ перезагружалась с момента прошлой проверки", "0 при подключении"};
    }
    if (power == 1) return {"power", Level::Ok, "Флаг питания установлен", "1"};
    // Any value other than 1 reads as a restart, but the level is still Ok.
    return {"power", Level::Ok, "ККТ перезапускалась (флаг питания сброшен)", std::to_string(power)};
}

}  // namespace

std::string healthLevelText(HealthLevel level) {
    switch (level) {
        case Level::Ok: return "норма";
        case Level::Warning: return "внимание";
        case Level::Alert: return "тревога";
    }
    // Reached only for a value outside the enum.
    return {};
}

std::string healthLevelName(HealthLevel level) {
    switch (level) {
        case Level::Ok: return "ok";
        case Level::Warning: return "warning";
        case Level::Alert: return "alert";
    }
    return {};
}

HealthLevel HealthReport::worst() const {
    Level worst = Level::Ok;
    // Relies on the enum's numeric order, Ok < Warning < Alert.
    for (const auto& f : findings) worst = std::max(worst, f.level);
    return worst;
}

size_t HealthReport::notable() const {
    return static_cast<size_t>(
        std::count_if(findings.begin(), findings.end(), [](const HealthFinding& f) { return f.level != Level::Ok; }));
}

HealthReport judgeHealth(const HealthReadings& r, const HealthThresholds& limits) {
    HealthReport report;
    // Nothing else was read, so the report holds this one finding and has no serial.
    if (!r.version.ok()) {
        report.findings.push_back(noAnswer("идентификация", r.version.error()));
        return report;
    }
    report.serial = r.version.value().Serial;
    auto& out = report.findings;
    // Today is this computer's day, taken from the time read right after the register's clock.
    const sys_days today = std::chrono::floor<std::chrono::days>(r.now);

    // The shift status feeds two findings. When it fails, its one "нет ответа" goes here and the
    // shift finding below is skipped.
    if (r.shift.ok()) {
        out.push_back(unsentFinding(r.shift.value().Ofd, today, limits));
    } else {
        out.push_back(noAnswer("статус смены", r.shift.error()));
    }
    if (r.fn.ok()) {
        out.push_back(validityFinding(r.fn.value(), today, limits));
        out.push_back(phaseFinding(r.fn.value()));
        for (auto& f : flagFindings(r.fn.value())) out.push_back(std::move(f));
    } else {
        out.push_back(noAnswer("статус ФН", r.fn.error()));
    }
    if (r.shift.ok()) {
        // The shift's start and its "now" both come from the register's clock, so the two are on
        // one scale; without that clock, this computer's time is used.
        const settings::WallTime registerNow = r.clock.ok() ? wallTimeOf(r.clock.value()) : r.now;
        out.push_back(shiftFinding(r.shift.value(), registerNow, limits));
    }
    out.push_back(r.clock.ok() ? clockFinding(r.clock.value(), r.now, limits) : noAnswer("дата и время", r.clock.error()));
    out.push_back(r.power.ok() ? powerFinding(r.power.value(), r.restartFoundOnConnect) : noAnswer("флаг питания", r.power.error()));
    return report;
}

// No serial. The single finding is an alert, so worst() gives Alert.
HealthReport unreachableReport(const Error& error) { return {"", {noAnswer("подключение", error)}}; }

}  // namespace ts::app
