/*
 * Tests the register health check. `judgeHealth` turns one set of readings (identity, FN status,
 * shift status, register clock, power flag and the PC's time) into findings in a fixed check
 * order, each with a level, a text and a figure. The table cases start from a reading set with
 * nothing to report and change one field to pin each threshold. Other cases show that a failed
 * query becomes a single no-answer finding in place of the checks it feeds. The last tests run
 * `checkTarget` and `checkFleet` against simulated registers on loopback TCP, and confirm that
 * only queries are sent.
 */
#include "app/health/health.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/health/health_fleet.h"
#include "app/service/service_clock.h"
#include "driver/date_time_text.h"
#include "sim/link_faults.h"
#include "sim/register.h"
#include "sim/tcp_server.h"
#include "testsupport/loopback_config.h"
#include "testsupport/recording_handler.h"

namespace ts::app {
namespace {

using namespace std::chrono;
using Level = HealthLevel;

// A fixed noon that serves as both the PC's now and the healthy register's clock, so every offset
// below counts whole days and exact seconds from one point.
const settings::WallTime kNow = sys_days(2024y / March / 15) + 12h;

// The date `days` after `kNow`, in the device's date format. Negative values give past dates, as
// the unsent cases use.
std::string dayOffset(int days) { return driver::formatDeviceDate(deviceTimeOf(kNow + std::chrono::days(days))); }

// A register with nothing to report: registered, FN valid for a year, no
// flags, nothing waiting for the OFD, clocks agreeing, power flag set.
HealthReadings healthy() {
    // Every field is filled, so a case that changes one reading leaves the other checks at Ok.
    HealthReadings r;
    r.version = driver::VersionInfo{"3.2.17", "0493001234", "00-22-00-4A-1B-2C"};
    driver::FnStatus fn;
    fn.Phase = "3";
    fn.Valid = dayOffset(365);
    fn.Flag = "0";
    r.fn = fn;
    driver::ShiftStatus shift;
    shift.ShiftNum = 12;
    shift.State = "1";
    r.shift = shift;
    r.clock = deviceTimeOf(kNow);
    r.power = int64_t{1};
    r.now = kNow;
    return r;
}

// Keeps the findings of one check in report order. The flag check can give several findings.
std::vector<HealthFinding> findingsOf(const HealthReport& report, const std::string& check) {
    std::vector<HealthFinding> found;
    for (const auto& f : report.findings) {
        if (f.check == check) found.push_back(f);
    }
    return found;
}

struct Expected {
    Level level;
    std::string text, figure;
};

struct JudgeCase {
    const char* name;
    std::function<void(HealthReadings&)> change;
    std::string check;
    // The findings of that check, with level, text and figure, compared entry by entry.
    std::vector<Expected> expected;  // the findings of that check, in order
};

void PrintTo(const JudgeCase& c, std::ostream* os) { *os << c.name; }

// Writes the unsent count and the first unsent document's date into the shift status. The other
// fields are fixed and do not affect the findings.
void unsent(HealthReadings& r, int64_t count, const std::string& date) {
    auto shift = r.shift.value();
    shift.Ofd = {count, 105, date, "09:05"};
    r.shift = shift;
}
// The FN status is held by value in the readings, so it is copied out, changed, and stored back.
void fn(HealthReadings& r, const std::function<void(driver::FnStatus&)>& change) {
    auto status = r.fn.value();
    change(status);
    r.fn = status;
}
// Negative values put the register's clock behind the PC.
void clockAhead(HealthReadings& r, seconds by) { r.clock = deviceTimeOf(kNow + by); }
// The shift opened `ago` before the register's clock (kNow).
void shiftOpenFor(HealthReadings& r, seconds ago) {
    auto shift = r.shift.value();
    const driver::DateTime opened = deviceTimeOf(kNow - ago);
    shift.Date = driver::formatDeviceDate(opened);
    shift.Time = driver::formatDeviceTime(opened);
    r.shift = shift;
}

// The thresholds pinned here are as follows. Unsent documents are Ok up to 19 days, Warning from
// 20, Alert from 25. FN validity is Ok at 30 days, Warning from 29 down to 7, Alert at 6 or less
// and when expired. A shift is Ok at 20 h, Warning just after, Alert beyond 24 h. The clock is Ok
// within 5 minutes either way. Flag "8F" sets bits 0, 1, 2, 3 and 7, giving five findings in bit
// order.
const JudgeCase kJudgeCases[] = {
    {"NothingUnsent", [](auto&) {}, "unsent", {{Level::Ok, "Все документы переданы в ОФД", "0"}}},
    {"Unsent19Days", [](auto& r) { unsent(r, 3, dayOffset(-19)); }, "unsent",
     {{Level::Ok, "Не переданы в ОФД: 3, первый от 25.02", "19 дн."}}},
    {"Unsent20Days", [](auto& r) { unsent(r, 3, dayOffset(-20)); }, "unsent",
     {{Level::Warning, "Не переданы в ОФД: 3, первый от 24.02", "20 дн."}}},
    {"Unsent24Days", [](auto& r) { unsent(r, 1, dayOffset(-24)); }, "unsent",
     {{Level::Warning, "Не переданы в ОФД: 1, первый от 20.02", "24 дн."}}},
    {"Unsent25Days", [](auto& r) { unsent(r, 1, dayOffset(-25)); }, "unsent",
     {{Level::Alert, "Не переданы в ОФД: 1, первый от 19.02", "25 дн."}}},
    {"UnsentWithoutADate", [](auto& r) { unsent(r, 2, ""); }, "unsent",
     {{Level::Warning, "Не переданы в ОФД: 2, дата первого не прочитана", ""}}},

    {"Fn30DaysLeft", [](auto& r) { fn(r, [](auto& s) { s.Valid = dayOffset(30); }); }, "fn-validity",
     {{Level::Ok, "Срок действия ФН до 2024-04-14", "30 дн."}}},
    {"Fn29DaysLeft", [](auto& r) { fn(r, [](auto& s) { s.Valid = dayOffset(29); }); }, "fn-validity",
     {{Level::Warning, "Срок действия ФН до 2024-04-13", "29 дн."}}},
    {"Fn7DaysLeft", [](auto& r) { fn(r, [](auto& s) { s.Valid = dayOffset(7); }); }, "fn-validity",
     {{Level::Warning, "Срок действия ФН до 2024-03-22", "7 дн."}}},
    {"Fn6DaysLeft", [](auto& r) { fn(r, [](auto& s) { s.Valid = dayOffset(6); }); }, "fn-validity",
     {{Level::Alert, "Срок действия ФН до 2024-03-21", "6 дн."}}},
    {"FnExpired", [](auto& r) { fn(r, [](auto& s) { s.Valid = dayOffset(-2); }); }, "fn-validity",
     {{Level::Alert, "Срок действия ФН истёк 2024-03-13", "-2 дн."}}},
    {"FnValidityInTheDottedForm", [](auto& r) { fn(r, [](auto& s) { s.Valid = "15.04.2024"; }); }, "fn-validity",
     {{Level::Ok, "Срок действия ФН до 15.04.2024", "31 дн."}}},
    {"FnValidityMissing", [](auto& r) { fn(r, [](auto& s) { s.Valid = ""; }); }, "fn-validity",
     {{Level::Warning, "Срок действия ФН не прочитан", ""}}},

    {"PhaseFiscal", [](auto&) {}, "fn-phase", {{Level::Ok, "Фаза ФН: Боевой режим", "3"}}},
    {"PhaseReady", [](auto& r) { fn(r, [](auto& s) { s.Phase = "0x01"; }); }, "fn-phase",
     {{Level::Warning, "Фаза ФН: Готов к фискализации", "0x01"}}},
    {"PhaseClosed", [](auto& r) { fn(r, [](auto& s) { s.Phase = "7"; }); }, "fn-phase",
     {{Level::Alert, "Фаза ФН: ФН закрыт", "7"}}},
    {"PhaseArchived", [](auto& r) { fn(r, [](auto& s) { s.Phase = "F"; }); }, "fn-phase",
     {{Level::Alert, "Фаза ФН: ФР в архиве", "F"}}},
    {"PhaseUnknown", [](auto& r) { fn(r, [](auto& s) { s.Phase = "5"; }); }, "fn-phase",
     {{Level::Warning, "Фаза ФН: Неизвестная фаза (5)", "5"}}},

    {"NoFlags", [](auto&) {}, "fn-flag", {{Level::Ok, "Предупреждений ФН нет", "0"}}},
    {"FlagNotReported", [](auto& r) { fn(r, [](auto& s) { s.Flag = ""; }); }, "fn-flag",
     {{Level::Ok, "Предупреждений ФН нет", "0"}}},
    {"EveryKnownFlag", [](auto& r) { fn(r, [](auto& s) { s.Flag = "8F"; }); }, "fn-flag",
     {{Level::Alert, "Срочная замена ФН", "0x1"},
      {Level::Warning, "Ресурс ФН кончается: менее 30 дней", "0x2"},
      {Level::Warning, "Память ФН заполнена на 90 %", "0x4"},
      {Level::Warning, "Превышено время ожидания ответа ОФД", "0x8"},
      {Level::Alert, "Критическая ошибка ФН", "0x80"}}},
    {"OneFlagWithPrefix", [](auto& r) { fn(r, [](auto& s) { s.Flag = "0x04"; }); }, "fn-flag",
     {{Level::Warning, "Память ФН заполнена на 90 %", "0x4"}}},
    {"UnknownFlag", [](auto& r) { fn(r, [](auto& s) { s.Flag = "10"; }); }, "fn-flag",
     {{Level::Warning, "Неизвестный флаг ФН, бит 4", "0x10"}}},
    {"UnreadableFlags", [](auto& r) { fn(r, [](auto& s) { s.Flag = "zz"; }); }, "fn-flag",
     {{Level::Warning, "Флаги предупреждения ФН не прочитаны", "zz"}}},

    {"ShiftOpen", [](auto&) {}, "shift", {{Level::Ok, "Смена №12 открыта", "12"}}},
    {"ShiftClosed", [](auto& r) { auto s = r.shift.value(); s.State = "0"; r.shift = s; }, "shift",
     {{Level::Ok, "Смена №12 закрыта", "12"}}},
    {"ShiftOpen20Hours", [](auto& r) { shiftOpenFor(r, 20h); }, "shift", {{Level::Ok, "Смена №12 открыта", "20 ч 0 мин"}}},
    {"ShiftOpen20HoursAndAMinute", [](auto& r) { shiftOpenFor(r, 20h + 1min); }, "shift",
     {{Level::Warning, "Смена №12 открыта", "20 ч 1 мин"}}},
    {"ShiftOpen24Hours", [](auto& r) { shiftOpenFor(r, 24h); }, "shift",
     {{Level::Warning, "Смена №12 открыта", "1 дн. 0 ч"}}},
    {"ShiftOpen24HoursAndAMinute", [](auto& r) { shiftOpenFor(r, 24h + 1min); }, "shift",
     {{Level::Alert, "Смена №12 открыта больше 24 ч, чеки не пробиваются: закройте смену", "1 дн. 0 ч"}}},
    {"ShiftOpenedInTheDottedFormWithoutSeconds",
     [](auto& r) { auto s = r.shift.value(); s.Date = "14.03.2024"; s.Time = "11:30"; r.shift = s; }, "shift",
     {{Level::Alert, "Смена №12 открыта больше 24 ч, чеки не пробиваются: закройте смену", "1 дн. 0 ч"}}},
    // Judged by the register's clock, which is what refuses the receipts.
    {"ShiftAgeByTheRegistersClock", [](auto& r) { shiftOpenFor(r, 19h); clockAhead(r, 2h); }, "shift",
     {{Level::Warning, "Смена №12 открыта", "21 ч 0 мин"}}},
    {"ShiftOpeningUnreadable", [](auto& r) { auto s = r.shift.value(); s.Date = "вчера"; r.shift = s; }, "shift",
     {{Level::Ok, "Смена №12 открыта", "12"}}},

    {"ClocksAgree", [](auto&) {}, "clock", {{Level::Ok, "Часы ККТ точны", "0 с"}}},
    {"Clock5MinutesAhead", [](auto& r) { clockAhead(r, 300s); }, "clock", {{Level::Ok, "Часы ККТ спешат", "5 мин 0 с"}}},
    {"Clock5MinutesAndASecondAhead", [](auto& r) { clockAhead(r, 301s); }, "clock",
     {{Level::Warning, "Часы ККТ спешат", "5 мин 1 с"}}},
    {"Clock5MinutesBehind", [](auto& r) { clockAhead(r, -300s); }, "clock", {{Level::Ok, "Часы ККТ отстают", "5 мин 0 с"}}},
    {"ClockHoursBehind", [](auto& r) { clockAhead(r, -(2h + 10min)); }, "clock",
     {{Level::Warning, "Часы ККТ отстают", "2 ч 10 мин"}}},
    {"ClockDaysAhead", [](auto& r) { clockAhead(r, 3 * 24h + 4h); }, "clock",
     {{Level::Warning, "Часы ККТ спешат", "3 дн. 4 ч"}}},

    {"PowerFlagSet", [](auto&) {}, "power", {{Level::Ok, "Флаг питания установлен", "1"}}},
    {"PowerFlagCleared", [](auto& r) { r.power = int64_t{0}; }, "power",
     {{Level::Ok, "ККТ перезапускалась (флаг питания сброшен)", "0"}}},
    // The connect set the flag again after finding it at 0.
    {"RestartFoundOnConnect", [](auto& r) { r.restartFoundOnConnect = true; }, "power",
     {{Level::Ok, "ККТ перезагружалась с момента прошлой проверки", "0 при подключении"}}},
};

// One instance per row of the table, named by the row's name.
class Judge : public ::testing::TestWithParam<JudgeCase> {};

// Changes one reading of the healthy set, judges it, and compares the findings of the named check.
TEST_P(Judge, FindingOfEachReading) {
    const JudgeCase& c = GetParam();
    HealthReadings readings = healthy();
    c.change(readings);
    const HealthReport report = judgeHealth(readings);
    EXPECT_EQ(report.serial, "0493001234");
    const auto found = findingsOf(report, c.check);
    // The counts are checked first so that the indexing below stays in range.
    ASSERT_EQ(found.size(), c.expected.size());
    Level worst = Level::Ok;
    for (size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(found[i].level, c.expected[i].level);
        EXPECT_EQ(found[i].text, c.expected[i].text);
        EXPECT_EQ(found[i].figure, c.expected[i].figure);
        // Takes the greatest level by the enum's own order. Since every other check is at Ok, the
        // report's worst level must equal it.
        worst = std::max(worst, c.expected[i].level);
    }
    // The healthy rest adds nothing above "норма".
    EXPECT_EQ(report.worst(), worst);
}

INSTANTIATE_TEST_SUITE_P(Health, Judge, ::testing::ValuesIn(kJudgeCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The seven checks always come in this order, so other code and the tests can address findings by
// position.
TEST(Health, FindingsComeInAFixedOrderAndAHealthyRegisterIsAllNormal) {
    const HealthReport report = judgeHealth(healthy());
    std::vector<std::string> checks;
    for (const auto& f : report.findings) checks.push_back(f.check);
    EXPECT_EQ(checks, (std::vector<std::string>{"unsent", "fn-validity", "fn-phase", "fn-flag", "shift", "clock", "power"}));
    EXPECT_EQ(report.worst(), Level::Ok);
    // No finding above Ok, so nothing counts as notable.
    EXPECT_EQ(report.notable(), 0u);
}

// A failed query is a finding of its own, never a finding judged from a
// reading that is not there.
TEST(Health, AFailedQueryIsNoAnswerInPlaceOfWhatItFeeds) {
    // Each failed reading drops the checks it feeds and puts one no-answer finding where the first
    // of them stood. A failed FN read drops the three FN checks but keeps "unsent", which comes
    // from the shift status. A failed identity read leaves nothing else.
    struct Case {
        const char* name;
        std::function<void(HealthReadings&)> fail;
        std::vector<std::string> checks;
        std::string figure;
    } const cases[] = {
        {"identity", [](auto& r) { r.version = Error("read tcp: i/o timeout"); }, {"no-answer"},
         "идентификация: read tcp: i/o timeout"},
        {"fn", [](auto& r) { r.fn = Error("Ошибка 5"); },
         {"unsent", "no-answer", "shift", "clock", "power"}, "статус ФН: Ошибка 5"},
        {"shift", [](auto& r) { r.shift = Error("Ошибка 5"); },
         {"no-answer", "fn-validity", "fn-phase", "fn-flag", "clock", "power"}, "статус смены: Ошибка 5"},
        {"clock", [](auto& r) { r.clock = Error("Ошибка 5"); },
         {"unsent", "fn-validity", "fn-phase", "fn-flag", "shift", "no-answer", "power"}, "дата и время: Ошибка 5"},
        {"power", [](auto& r) { r.power = Error("Ошибка 5"); },
         {"unsent", "fn-validity", "fn-phase", "fn-flag", "shift", "clock", "no-answer"}, "флаг питания: Ошибка 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HealthReadings readings = healthy();
        c.fail(readings);
        const HealthReport report = judgeHealth(readings);
        std::vector<std::string> checks;
        for (const auto& f : report.findings) checks.push_back(f.check);
        EXPECT_EQ(checks, c.checks);
        const auto failed = findingsOf(report, "no-answer");
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0].level, Level::Alert);
        EXPECT_EQ(failed[0].text, "нет ответа");
        EXPECT_EQ(failed[0].figure, c.figure);
        EXPECT_EQ(report.worst(), Level::Alert);
    }
    // A register that cannot be reached at all gets a report whose first figure starts with
    // "подключение: " and ends with the connect error.
    EXPECT_EQ(unreachableReport(Error("dial tcp 127.0.0.1:1: connect: connection refused")).findings[0].figure,
              "подключение: dial tcp 127.0.0.1:1: connect: connection refused");
}

// The simulated register on loopback, aged as a fleet's registers age.
class HealthOnRegister : public ::testing::Test {
protected:
    // Port 0 lets the system pick a free port, which `port()` reads back for the config.
    void SetUp() override { ASSERT_FALSE(server_.start("127.0.0.1", 0)); }
    void TearDown() override { server_.stop(); }
    // Runs the whole check over TCP against the simulated register, using the PC's real time.
    HealthReport check() { return checkTarget(testsupport::loopbackConfig(server_.port()), pcWallTime); }

    // Members are built in declaration order. The register comes first, then the recorder that
    // forwards to it, then the faults, and only then the server that refers to both.
    sim::SimRegister register_;
    testsupport::RecordingHandler recorder_{[this](const std::string& c) { return register_.handle(c); }};
    sim::LinkFaults faults_;
    sim::TcpServer server_{recorder_, faults_};
};

TEST_F(HealthOnRegister, ReadsOnlyAndFindsWhatTheRegisterWasGiven) {
    ASSERT_FALSE(register_.fiscalize());
    // Ten minutes behind is past the 5-minute tolerance, so the clock finding is a Warning saying
    // the clock is slow.
    register_.skewClock(-600);
    register_.ageOpenShift(25);  // by the register's clock; its document waits for the OFD too
    // 26 days is past the 25-day Alert line for unsent documents. The shift's own document makes
    // the count 2.
    register_.ageOldestUnsent(26);
    register_.setFnDaysLeft(5);
    // Bits 0 and 2 give the two flag findings below: urgent replacement as Alert, and memory 90 %
    // full as Warning.
    register_.setFnFlags(0x5);
    // A JSON snapshot, compared afterwards to prove the check changed nothing.
    const auto stateBefore = sim::stateToJson(register_.state());

    const HealthReport report = check();
    EXPECT_EQ(report.serial, "0493001234");
    struct Want {
        std::string check;
        Level level;
        std::string text;
    } const wanted[] = {
        {"unsent", Level::Alert, "Не переданы в ОФД: 2, первый от "},
        {"fn-validity", Level::Alert, "Срок действия ФН до "},
        {"fn-phase", Level::Ok, "Фаза ФН: Боевой режим"},
        {"fn-flag", Level::Alert, "Срочная замена ФН"},
        {"fn-flag", Level::Warning, "Память ФН заполнена на 90 %"},
        {"shift", Level::Alert, "Смена №1 открыта больше 24 ч"},
        {"clock", Level::Warning, "Часы ККТ отстают"},
        {"power", Level::Ok, "ККТ перезапускалась (флаг питания сброшен)"},
    };
    ASSERT_EQ(report.findings.size(), std::size(wanted));
    for (size_t i = 0; i < std::size(wanted); ++i) {
        SCOPED_TRACE(wanted[i].check);
        EXPECT_EQ(report.findings[i].check, wanted[i].check);
        EXPECT_EQ(report.findings[i].level, wanted[i].level);
        EXPECT_EQ(report.findings[i].text.rfind(wanted[i].text, 0), 0u) << report.findings[i].text;
    }
    EXPECT_EQ(report.findings[0].figure, "26 дн.");
    EXPECT_EQ(report.findings[1].figure, "5 дн.");
    // 25 hours of open shift, shown as one day and one hour.
    EXPECT_EQ(report.findings[5].figure, "1 дн. 1 ч");

    // Queries only, the power flag included: nothing was written.
    const std::vector<std::string> queries = {"<GET VER='?'/>", "<GET INFO='F'/>", "<GET INFO='0'/>",
                                              "<GET DATE='?' TIME='?'/>", "<GET POWER='?'/>"};
    // Exactly these queries in this order. Reading the power flag does not set it again here.
    EXPECT_EQ(recorder_.commands(), queries);
    EXPECT_EQ(sim::stateToJson(register_.state()), stateBefore);
}

TEST_F(HealthOnRegister, ARegisterThatDoesNotSayWhoItIsIsAskedNothingMore) {
    // Refuses the identity query. The check must stop there, with one no-answer finding and no
    // further commands.
    register_.failCommands("<GET VER", 5);
    const HealthReport report = check();
    ASSERT_EQ(report.findings.size(), 1u);
    EXPECT_EQ(report.findings[0].text, "нет ответа");
    EXPECT_EQ(report.findings[0].figure.rfind("идентификация: ", 0), 0u) << report.findings[0].figure;
    EXPECT_EQ(recorder_.commands(), std::vector<std::string>{"<GET VER='?'/>"});
}

TEST(HealthFleet, ReportsComeBackInOrderWithTheUnreachableAmongThem) {
    // The second register has its own serial, so its report can be told apart by position.
    sim::SimRegister first, second(sim::Identity{.serial = "0493009999"});
    sim::LinkFaults faults;
    sim::TcpServer a(first, faults), b(second, faults);
    ASSERT_FALSE(a.start("127.0.0.1", 0));
    ASSERT_FALSE(b.start("127.0.0.1", 0));
    // A port nobody listens on: bound to learn a free one, then closed.
    sim::TcpServer gone(first, faults);
    ASSERT_FALSE(gone.start("127.0.0.1", 0));
    // Nothing listens on this port once the server stops, so a connect to it is refused.
    const int closedPort = gone.port();
    gone.stop();

    std::vector<std::pair<size_t, size_t>> progress;
    // Reports come back in the order of the configs given. The callback gets the number done and
    // the total after each target finishes, the unreachable one included.
    const auto reports = checkFleet({testsupport::loopbackConfig(a.port()), testsupport::loopbackConfig(closedPort),
                                     testsupport::loopbackConfig(b.port())},
                                    2, pcWallTime, [&](size_t done, size_t total) { progress.emplace_back(done, total); });
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].serial, "0493001234");
    // No identity was read from the closed port, so the serial is empty and the report holds only
    // the connection failure.
    EXPECT_EQ(reports[1].serial, "");
    EXPECT_EQ(reports[1].findings[0].figure.rfind("подключение: ", 0), 0u) << reports[1].findings[0].figure;
    EXPECT_EQ(reports[1].worst(), Level::Alert);
    EXPECT_EQ(reports[2].serial, "0493009999");
    EXPECT_EQ(progress, (std::vector<std::pair<size_t, size_t>>{{1, 3}, {2, 3}, {3, 3}}));
}

}  // namespace
}  // namespace ts::app
