/*
 * Tests checkOfdRoad, which reads a register and returns one row per step with a level and text,
 * the breakdown step that faulted first, a verdict and a ticket text. RoadFixture starts a
 * simulated OFD server and a loopback register pointed at it, and its helpers change OFD, LAN or
 * marking-server settings through the driver. Table cases each lay a base road, apply one change
 * and check where the road breaks. Further tests cover several faults at once, read-only access
 * and a register that does not answer, and host names resolve from a fixed table.
 */
#include "app/ofd/ofd_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "driver/orvek_driver.h"
#include "driver/rnm.h"
#include "sim/ofd_server.h"
#include "testsupport/loopback_register.h"
#include "testsupport/raw_tcp_peer.h"

namespace ts::app {
namespace {

using Level = RoadLevel;
using Step = RoadStep;

// Names resolve from a table; nothing ever asks the system.
class TableResolver : public HostResolver {
public:
    explicit TableResolver(std::map<std::string, std::string> names) : names_(std::move(names)) {}
    Result<std::string> resolve(const std::string& host) override {
        const auto it = names_.find(host);
        // Unknown names fail, which the NameNotFound case relies on.
        if (it == names_.end()) return Error("Name or service not known");
        return it->second;
    }

private:
    std::map<std::string, std::string> names_;
};

// A register in service, registered, sending by itself (built-in client)
// to a simulated OFD that answers; its LAN settings make sense.
class RoadFixture {
public:
    // The OFD server starts first because the register options need its port.
    RoadFixture() {
        EXPECT_FALSE(ofd.start());
        sim::RegisterOptions options;
        options.ofdPort = ofd.port();
        loopback = std::make_unique<testsupport::LoopbackRegister>(options);
        EXPECT_FALSE(loopback->start());
        dev = std::make_unique<driver::OrvekDriver>(loopback->config(2000));
    }
    ~RoadFixture() {
        loopback->stop();
        ofd.stop();
    }
    RoadFixture(const RoadFixture&) = delete;
    RoadFixture& operator=(const RoadFixture&) = delete;

    sim::SimRegister& reg() { return loopback->reg; }

    // Reads the current settings, applies the caller's change and writes them all back, so
    // untouched fields keep their values; setLan works the same way.
    void setOfd(const std::function<void(driver::OfdSettings&)>& change) {
        auto s = dev->GetOfdSettings();
        ASSERT_TRUE(s.ok()) << s.error().message();
        change(s.value());
        ASSERT_FALSE(dev->SetOfdSettings(s.value()));
    }
    void setLan(const std::function<void(driver::LanSettings&)>& change) {
        auto s = dev->GetLanSettings();
        ASSERT_TRUE(s.ok()) << s.error().message();
        change(s.value());
        ASSERT_FALSE(dev->SetLanSettings(s.value()));
    }
    void setOism(const std::string& addr, int64_t port) {
        ASSERT_FALSE(dev->SetOismSettings(driver::ServerSettings{addr, "", port}));
    }
    // Registered for marked goods, as the registration tab does it.
    void registerMarked() {
        // Sends a registration command straight to the simulated register with MARK='1', computing
        // the RNM from a fixed prefix, the INN and the register's serial; any answer starting with
        // '<ERROR' fails.
        const std::string serial = reg().state().identity.serial, inn = "7712345678";
        const std::string answer = reg().handle(
            "<REG BASE='0' T1062='0' MARK='1'><T1048>ООО «Ромашка»</T1048><T1009>г. Москва</T1009>"
            "<T1187>Магазин</T1187><T1046>ОФД</T1046><T1017>7704211201</T1017><T1018>" +
            inn + "</T1018><T1037>" + driver::calculateRNM("0000000001", inn, serial) + "</T1037></REG>");
        ASSERT_EQ(answer.rfind("<ERROR", 0), std::string::npos) << answer;
    }

    // Points the check at the name table, so only the one listed name resolves.
    OfdCheckReport check() {
        OfdCheckOptions options;
        options.connectTimeout = std::chrono::milliseconds(2000);
        options.answerTimeout = std::chrono::milliseconds(500);
        options.resolver = &resolver;
        return checkOfdRoad(*dev, options);
    }

    sim::SimOfdServer ofd;
    std::unique_ptr<testsupport::LoopbackRegister> loopback;
    std::unique_ptr<driver::OrvekDriver> dev;
    TableResolver resolver{{{"ofd.test", "127.0.0.1"}}};
};

// Fiscalizes the register and sets Client '0', the built-in client; Client '1' is the case that
// expects waitsForRelay.
void healthyRoad(RoadFixture& f) {
    ASSERT_FALSE(f.reg().fiscalize());
    f.setOfd([](auto& s) { s.Client = "0"; });
}

// The same road for a register that works with marked goods.
void markedRoad(RoadFixture& f) {
    f.registerMarked();
    f.setOfd([](auto& s) { s.Client = "0"; });
}

// A register as it leaves the factory: not registered.
void factoryRegister(RoadFixture&) {}

// Each case names the step expected to break, if any, and one row whose level and text are
// checked; for warning and OK cases that row is judged while no step breaks.
struct RoadCase {
    const char* name;
    std::function<void(RoadFixture&)> arrange;  // after the road is laid
    std::optional<Step> brokenAt;               // none: "документы уходят"
    Step judged;                                // the row whose level is expected
    Level level;
    const char* fragment;  // in that row's text
    void (*lay)(RoadFixture&) = healthyRoad;
};

// Warning cases expect no breakdown, as FnEndsSoon, WaitingTenDays, OfdTimeOutFlag and ClockSkew
// show. Numbers flow into the text: unsent documents aged 10 days leave 20 before blocking, 31
// days block, and a clock 600 s ahead reads as 10 minutes fast.
const RoadCase kRoadCases[] = {
    {"Healthy", [](RoadFixture&) {}, std::nullopt, Step::Ofd, Level::Ok, "отвечает на пинг"},
    {"NotRegistered", [](RoadFixture&) {}, Step::Register, Step::Register, Level::Fault, "Зарегистрируйте ККТ",
     factoryRegister},
    {"FnExpired", [](RoadFixture& f) { f.reg().setFnDaysLeft(-2); }, Step::Register, Step::Register, Level::Fault,
     "истёк"},
    {"FnEndsSoon", [](RoadFixture& f) { f.reg().setFnDaysLeft(10); }, std::nullopt, Step::Register,
     Level::Warning, "закажите замену ФН"},
    {"BlockedAfterThirtyDays", [](RoadFixture& f) { f.reg().ageOldestUnsent(31); }, Step::Unsent, Step::Unsent,
     Level::Fault, "ФН блокирует ККТ"},
    {"WaitingTenDays", [](RoadFixture& f) { f.reg().ageOldestUnsent(10); }, std::nullopt, Step::Unsent,
     Level::Warning, "через 20 дней ФН заблокирует"},
    {"OfdTimeOutFlag", [](RoadFixture& f) { f.reg().setFnFlags(0x08); }, std::nullopt, Step::Unsent,
     Level::Warning, "превышение времени ожидания ответа ОФД"},
    {"NoOfdAddress", [](RoadFixture& f) { f.setOfd([](auto& s) { s.Addr = ""; }); }, Step::OfdSettings,
     Step::OfdSettings, Level::Fault, "Адрес ОФД в ККТ не задан"},
    {"ExternalModeNobodyRelays", [](RoadFixture& f) { f.setOfd([](auto& s) { s.Client = "1"; }); },
     Step::OfdSettings, Step::OfdSettings, Level::Fault, "«Отправить в ОФД»"},
    {"GatewayOutsideSubnet", [](RoadFixture& f) { f.setLan([](auto& s) { s.Gw = "10.0.0.1"; }); }, Step::Lan,
     Step::Lan, Level::Fault, "вне сети ККТ"},
    {"NoGateway", [](RoadFixture& f) { f.setLan([](auto& s) { s.Gw = "0.0.0.0"; }); }, Step::Lan, Step::Lan,
     Level::Fault, "Шлюз ККТ не задан"},
    {"NameWithoutDns",
     [](RoadFixture& f) {
         f.setOfd([&f](auto& s) { s.Addr = "ofd.test"; });
         f.setLan([](auto& s) { s.Dns = ""; });
     },
     Step::Lan, Step::Lan, Level::Fault, "DNS в ККТ не задан"},
    {"NameResolvedHere", [](RoadFixture& f) { f.setOfd([](auto& s) { s.Addr = "ofd.test"; }); }, std::nullopt,
     Step::Ofd, Level::Ok, "отвечает на пинг"},
    {"NameNotFound", [](RoadFixture& f) { f.setOfd([](auto& s) { s.Addr = "nowhere.test"; }); }, Step::Ofd,
     Step::Ofd, Level::Fault, "не находится"},
    {"OfdDown", [](RoadFixture& f) { f.setOfd([](auto& s) { s.Port = testsupport::closedLoopbackPort(); }); }, Step::Ofd, Step::Ofd,
     Level::Fault, "не принимает соединения"},
    {"OfdAnswersWithError", [](RoadFixture& f) { f.ofd.setWrongCrc(true); }, Step::Ofd, Step::Ofd, Level::Fault,
     "отвечает на пинг ошибкой"},
    {"OfdBlackHole", [](RoadFixture& f) { f.ofd.setAnswerDelay(std::chrono::hours(1)); }, Step::Ofd, Step::Ofd,
     Level::Fault, "не отвечает на пинг за 1 с"},
    {"MarkingServerDown", [](RoadFixture& f) { f.setOism("127.0.0.1", testsupport::closedLoopbackPort()); }, Step::Oism, Step::Oism,
     Level::Fault, "не принимает соединения", markedRoad},
    {"MarkingServerNotSet", [](RoadFixture& f) { f.setOism("", 0); }, Step::Oism, Step::Oism, Level::Fault,
     "не задан", markedRoad},
    {"MarkingServerUp", [](RoadFixture& f) { f.setOism("127.0.0.1", f.ofd.port()); }, std::nullopt, Step::Oism,
     Level::Ok, "принимает соединение", markedRoad},
    {"MarkingServerUnusedWithoutMarking", [](RoadFixture& f) { f.setOism("", 0); }, std::nullopt, Step::Oism,
     Level::Ok, "не работает с маркированными"},
    {"ClockSkew", [](RoadFixture& f) { f.reg().skewClock(600); }, std::nullopt, Step::Clock, Level::Warning,
     "спешат на 10 мин"},
};

class RoadTable : public ::testing::TestWithParam<RoadCase> {};

TEST_P(RoadTable, VerdictNamesTheFirstBrokenLink) {
    const RoadCase& c = GetParam();
    RoadFixture f;
    // The base road comes first, then the case's change on top of it.
    c.lay(f);
    c.arrange(f);
    const OfdCheckReport report = f.check();
    // Every case yields all seven rows, each at the index of its step.
    ASSERT_EQ(report.rows.size(), 7u) << report.ticketText();
    for (size_t i = 0; i < report.rows.size(); ++i) {
        EXPECT_EQ(static_cast<size_t>(report.rows[i].step), i) << "the road's order";
    }
    if (c.brokenAt) {
        ASSERT_NE(report.breakdown(), nullptr) << report.ticketText();
        EXPECT_EQ(report.breakdown()->step, *c.brokenAt) << report.ticketText();
        // The verdict is the breakdown row's text, or kRoadClearVerdict when no step faulted.
        EXPECT_EQ(report.verdict(), report.breakdown()->text);
    } else {
        EXPECT_EQ(report.breakdown(), nullptr) << report.ticketText();
        EXPECT_EQ(report.verdict(), kRoadClearVerdict);
    }
    const RoadRow& judged = report.rows[static_cast<size_t>(c.judged)];
    EXPECT_EQ(judged.level, c.level) << report.ticketText();
    EXPECT_NE(judged.text.find(c.fragment), std::string::npos) << judged.text;
    // Only the external-mode case leaves the report waiting for a relay.
    EXPECT_EQ(report.waitsForRelay, std::string(c.name) == "ExternalModeNobodyRelays");
}

// Names each instance after its case, so a failure points to the state.
INSTANTIATE_TEST_SUITE_P(States, RoadTable, ::testing::ValuesIn(kRoadCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The LAN gateway, the OFD port and the clock are broken at once. The breakdown is the LAN step,
// the first fault in step order, while the OFD row still faults and the clock row warns. The
// ticket opens with the breakdown text and lists rows tagged by level; a clock 3600 s behind reads
// as 1 h 0 min.
TEST(RoadCheck, LaterStepsStillRunAfterTheFirstFault) {
    RoadFixture f;
    ASSERT_FALSE(f.reg().fiscalize());
    f.setOfd([](auto& s) {
        s.Client = "0";
        s.Port = testsupport::closedLoopbackPort();
    });
    f.setLan([](auto& s) { s.Gw = "10.0.0.1"; });
    f.reg().skewClock(-3600);
    const OfdCheckReport report = f.check();
    ASSERT_EQ(report.rows.size(), 7u);
    EXPECT_EQ(report.breakdown()->step, Step::Lan) << "the register's own network comes before the OFD";
    EXPECT_EQ(report.rows[static_cast<size_t>(Step::Ofd)].level, Level::Fault);
    EXPECT_EQ(report.rows[static_cast<size_t>(Step::Clock)].level, Level::Warning);
    EXPECT_EQ(report.worst(), Level::Fault);
    const std::string ticket = report.ticketText();
    EXPECT_EQ(ticket.rfind("Проверка связи с ОФД: Шлюз 10.0.0.1 вне сети ККТ", 0), 0u) << ticket;
    EXPECT_NE(ticket.find("[сбой] ОФД с этого компьютера: 127.0.0.1:"), std::string::npos) << ticket;
    EXPECT_NE(ticket.find("[внимание] Часы ККТ: отстают на 1 ч 0 мин"), std::string::npos) << ticket;
}

TEST(RoadCheck, OnlyReadsTheRegister) {
    RoadFixture f;
    healthyRoad(f);
    f.setOfd([](auto& s) { s.Port = testsupport::closedLoopbackPort(); });
    // Counts the commands sent before the check, so only those the check sends are examined; each
    // must start with '<GET '.
    const size_t before = f.loopback->commands().size();
    (void)f.check();
    for (const std::string& command : f.loopback->commandsSince(before)) {
        EXPECT_EQ(command.rfind("<GET ", 0), 0u) << command;
    }
}

TEST(RoadCheck, ARegisterThatDoesNotAnswerIsTheOneRow) {
    RoadFixture f;
    // With the loopback stopped the register never answers, and the check ends after one fault
    // row; only the resolver is set, so the other options keep their defaults.
    f.loopback->stop();
    OfdCheckOptions options;
    options.resolver = &f.resolver;
    const OfdCheckReport report = checkOfdRoad(*f.dev, options);
    ASSERT_EQ(report.rows.size(), 1u);
    EXPECT_EQ(report.rows[0].level, Level::Fault);
    EXPECT_EQ(report.verdict().rfind("ККТ не отвечает: ", 0), 0u) << report.verdict();
}

}  // namespace
}  // namespace ts::app
