// The health check of one register: what threatens its work, read with the
// driver's plain queries and judged against one table of thresholds. It only
// reads; nothing is ever written to the register (not even the power flag).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/error.h"
#include "driver/driver.h"
#include "driver/records.h"
#include "settings/time_logic.h"

namespace ts::app {

enum class HealthLevel { Ok = 0, Warning = 1, Alert = 2 };

// "норма", "внимание", "тревога": the words the table and the window show.
std::string healthLevelText(HealthLevel level);
// "ok", "warning", "alert": the names csv and json carry.
std::string healthLevelName(HealthLevel level);

struct HealthFinding {
    std::string check;  // what was judged: "unsent", "fn-validity", "fn-phase", "fn-flag",
                        // "shift", "clock", "power", or "no-answer" for a failed query
    HealthLevel level = HealthLevel::Ok;
    std::string text;    // short, in Russian
    std::string figure;  // the figure behind it: days, seconds, a flag, the error
};

struct HealthReport {
    std::string serial;  // empty when the register did not say
    std::vector<HealthFinding> findings;

    HealthLevel worst() const;
    // Findings above "норма".
    size_t notable() const;
};

// Every limit the check judges by.
struct HealthThresholds {
    int64_t unsentWarningDays;   // the oldest unsent document this old or older: warning
    int64_t unsentAlertDays;     // alert (the FN stops the register at 30)
    int64_t fnWarningDaysLeft;   // fewer days of FN validity left than this: warning
    int64_t fnAlertDaysLeft;     // alert
    std::chrono::seconds clockWarning;  // the clocks further apart than this: warning
    std::chrono::seconds shiftWarning;  // the shift open longer than this: warning
    std::chrono::seconds shiftAlert;    // alert: the register sells nothing after 24 hours
};

inline constexpr HealthThresholds kHealthThresholds{
    .unsentWarningDays = 20,
    .unsentAlertDays = 25,
    .fnWarningDaysLeft = 30,
    .fnAlertDaysLeft = 7,
    .clockWarning = std::chrono::minutes(5),
    .shiftWarning = std::chrono::hours(20),
    .shiftAlert = std::chrono::hours(24),
};

// What the check read, each query's answer or error as it came. When the
// identity query failed nothing else was asked.
struct HealthReadings {
    Result<driver::VersionInfo> version = driver::VersionInfo{};
    Result<driver::FnStatus> fn = driver::FnStatus{};
    Result<driver::ShiftStatus> shift = driver::ShiftStatus{};
    Result<driver::DateTime> clock = driver::DateTime{};
    Result<int64_t> power = int64_t{1};
    // The connect found the power flag at 0 before setting it: a restart
    // the flag read now no longer shows.
    bool restartFoundOnConnect = false;
    // This computer's wall-clock time just after the register's clock was read.
    settings::WallTime now{};
};

// This computer's local wall-clock time; tests give their own.
using WallClock = std::function<settings::WallTime()>;

// The identity, FN status, shift status (with the oldest unsent document),
// date and time, and power flag queries. `clock` is read right after the
// register's clock.
HealthReadings readHealth(driver::Driver& device, const WallClock& clock);

// The findings, in a fixed order: unsent documents, FN validity, FN phase,
// each FN warning flag, shift (how long it has been open, by the register's
// clock when it was read), clock, power flag. A failed query gives one
// "нет ответа" finding (alert) with its error in place of the findings it
// would have fed.
HealthReport judgeHealth(const HealthReadings& readings, const HealthThresholds& limits = kHealthThresholds);

// readHealth, then judgeHealth; `restartFoundOnConnect` as in HealthReadings.
HealthReport checkHealth(driver::Driver& device, const WallClock& clock, bool restartFoundOnConnect = false);

// The report of a register that could not be reached at all.
HealthReport unreachableReport(const Error& error);

}  // namespace ts::app
