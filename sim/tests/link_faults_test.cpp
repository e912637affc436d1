// Every fault of the simulated register, given as the command line gives it
// (--fault), over each of its links, met by the program's own link: what the
// program is told, and what the FN's archive then holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "common/text.h"
#include "driver/device_link.h"
#include "sim/fault_spec.h"
#include "sim/link_faults.h"
#include "sim/pty_server.h"
#include "sim/register.h"
#include "sim/tcp_server.h"
#include "testsupport/eventually.h"
#include "testsupport/loopback_config.h"
#include "testsupport/serial_device.h"

namespace ts::sim::test {
namespace {

using namespace std::chrono_literals;

enum class Link { Tcp, Serial };

// Short enough that a lost answer is given up soon (over the serial link
// after five of them), long enough for any answer that comes.
constexpr int64_t kTimeoutMs = 500;

// The register, in service, on one link, and the program's link to it.
class RegisterOnLink {
public:
    explicit RegisterOnLink(Link link) : link_(link) {}
    ~RegisterOnLink() {
        if (tcp_) tcp_->stop();
        if (pty_) pty_->stop();
    }

    Error start() {
        if (Error err = reg.fiscalize()) return err;
        driver::Config config;
        if (link_ == Link::Tcp) {
            tcp_ = std::make_unique<TcpServer>(reg, faults);
            if (Error err = tcp_->start("127.0.0.1", 0)) return err;
            config = testsupport::loopbackConfig(tcp_->port(), kTimeoutMs);
        } else {
            pty_ = std::make_unique<PtyServer>(reg, faults);
            if (Error err = pty_->start()) return err;
            config = testsupport::serialConfig(pty_->slavePath(), kTimeoutMs);
        }
        client = std::make_unique<driver::DeviceLink>(config);
        return {};
    }

    // The FN's last document number as its status over the link says it.
    std::optional<int64_t> lastDocument() {
        auto answer = client->sendCommand("<GET INFO='F'/>");
        if (!answer.ok()) return std::nullopt;
        std::smatch last;
        const std::string text(answer.value().begin(), answer.value().end());
        if (!std::regex_search(text, last, std::regex("LAST='([0-9]+)'"))) return std::nullopt;
        return decimalValue<int64_t>(last[1].str());
    }

    SimRegister reg;
    LinkFaults faults;
    std::unique_ptr<driver::DeviceLink> client;

private:
    Link link_;
    std::unique_ptr<TcpServer> tcp_;
    std::unique_ptr<PtyServer> pty_;
};

struct FaultCase {
    const char* name;
    std::vector<std::string> faults;  // as after --fault
    bool shiftOpen;                   // before the command
    std::string command;
    // What the program gets: the answer or the error holds `told`; a lost
    // answer (the command may have run) has it empty.
    std::string told;
    bool answerLost;
    int64_t madeAtOnce;              // documents the FN status shows right after
    std::vector<int64_t> madeTypes;  // the documents' types once late commands are carried out
    // Over TCP the link takes what came before the connection closed for the
    // answer: what it is then told, when that differs.
    const char* toldOverTcp = nullptr;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }
void PrintTo(Link link, std::ostream* out) { *out << (link == Link::Tcp ? "TCP" : "serial"); }

const std::string kOpenShift = "<Do SHIFT='OPEN'/>";
const std::string kCloseShift = "<Do SHIFT='CLOSE'/>";
constexpr int64_t kShiftOpened = kDocShiftOpen;
constexpr int64_t kShiftClosed = kDocShiftClose;

const FaultCase kFaultCases[] = {
    {"Refused", {"refuse:50@<Do SHIFT="}, false, kOpenShift, "Ошибка ККТ #50", false, 0, {}},
    {"Silent", {"silence@<Do SHIFT="}, false, kOpenShift, "", true, 0, {}},
    {"AnswerLost", {"lose@<Do SHIFT="}, false, kOpenShift, "", true, 1, {kShiftOpened}},
    {"AnswerCut", {"cut:4@<Do SHIFT="}, false, kOpenShift, "", true, 1, {kShiftOpened}, "<OK/"},
    {"AnswerCutPastItsEnd", {"cut:100@<Do SHIFT="}, false, kOpenShift, "<OK/>", false, 1, {kShiftOpened}},
    {"ErrorAfterRunning", {"error-after:50@<Do SHIFT="}, false, kOpenShift, "Ошибка ККТ #50", false, 1, {kShiftOpened}},
    {"Late", {"late:3600000@<Do SHIFT="}, false, kOpenShift, "<OK/>", false, 0, {kShiftOpened}},
    {"LateWithItsAnswerLost",
     {"late:3600000@<Do SHIFT=", "lose@<Do SHIFT="},
     false,
     kOpenShift,
     "",
     true,
     0,
     {kShiftOpened}},
    {"LateRefusal", {"late:3600000@<Do SHIFT="}, true, kOpenShift, "Ошибка ККТ #20", false, 0, {}},
    {"Cashier", {"cashier@<Do SHIFT='CLOSE'"}, true, kCloseShift, "<OK/>", false, 2, {kDocReceipt, kShiftClosed}},
    {"CashierWithoutAShift", {"cashier@<Do SHIFT='OPEN'"}, false, kOpenShift, "<OK/>", false, 1, {kShiftOpened}},
    {"CashierBeforeALateCommand",
     {"cashier@<Do SHIFT=", "late:3600000@<Do SHIFT="},
     true,
     kCloseShift,
     "<OK/>",
     false,
     1,
     {kDocReceipt, kShiftClosed}},
    // The status without LAST, once: the status asked after it has it again.
    {"StatusWithoutLastNumber", {"no-last*1"}, false, "<GET INFO='F'/>", "FN='", false, 0, {}},
    {"OtherCommandsUntouched",
     {"lose@<Do SHIFT='CLOSE'", "refuse:50@<REG"},
     false,
     kOpenShift,
     "<OK/>",
     false,
     1,
     {kShiftOpened}},
};

class FaultOverLink : public ::testing::TestWithParam<std::tuple<Link, FaultCase>> {};

TEST_P(FaultOverLink, ProgramIsToldWhatTheArchiveShows) {
    const auto& [link, c] = GetParam();
    RegisterOnLink on(link);
    ASSERT_FALSE(on.start());
    if (c.shiftOpen) {
        ASSERT_EQ(on.reg.handle(kOpenShift), "<OK/>");
    }
    for (const std::string& text : c.faults) {
        auto fault = parseFaultSpec(text);
        ASSERT_TRUE(fault.ok()) << fault.error().message();
        applyFault(fault.value(), on.faults, on.reg);
    }
    const int64_t before = on.reg.state().fn.lastFd;

    auto answer = on.client->sendCommand(c.command);
    const std::string told =
        answer.ok() ? std::string(answer.value().begin(), answer.value().end()) : answer.error().message();
    if (link == Link::Tcp && c.toldOverTcp) {
        EXPECT_EQ(told, c.toldOverTcp);
    } else {
        EXPECT_EQ(!answer.ok() && driver::commandMayHaveRun(answer.error()), c.answerLost) << told;
        if (!c.told.empty()) {
            EXPECT_NE(told.find(c.told), std::string::npos) << told;
        }
    }
    if (c.command == "<GET INFO='F'/>") {
        EXPECT_EQ(told.find("LAST="), std::string::npos) << told;
    }

    EXPECT_EQ(on.lastDocument(), before + c.madeAtOnce);
    on.reg.carryOutLateNow();
    const RegisterState after = on.reg.state();
    std::vector<int64_t> madeTypes;
    for (const ArchiveDocument& doc : after.archive) {
        if (doc.number > before) madeTypes.push_back(doc.type);
    }
    EXPECT_EQ(madeTypes, c.madeTypes);
    EXPECT_EQ(on.lastDocument(), after.fn.lastFd);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultOverLink,
                         ::testing::Combine(::testing::Values(Link::Tcp, Link::Serial),
                                            ::testing::ValuesIn(kFaultCases)),
                         [](const auto& row) {
                             return std::string(std::get<0>(row.param) == Link::Tcp ? "Tcp" : "Serial") + "_" +
                                    std::get<1>(row.param).name;
                         });

class LateOverLink : public ::testing::TestWithParam<Link> {};

// Nobody needs to push a late command: once its delay has passed, whatever
// asks the register finds it carried out.
TEST_P(LateOverLink, LateCommandIsCarriedOutWhenItsTimeComes) {
    RegisterOnLink on(GetParam());
    ASSERT_FALSE(on.start());
    on.reg.carryOutLate("<MAKE REPORT='Z'", 200ms, 1);
    ASSERT_EQ(on.reg.handle(kOpenShift), "<OK/>");
    const int64_t opened = on.reg.state().fn.lastFd;

    auto zReport = on.client->sendCommand("<MAKE REPORT='Z'/>");
    ASSERT_TRUE(zReport.ok()) << zReport.error().message();
    ASSERT_TRUE(testsupport::eventually([&] { return !on.reg.state().shift.open; }));
    const RegisterState closed = on.reg.state();
    EXPECT_EQ(closed.fn.lastFd, opened + 1);
    EXPECT_EQ(closed.archive.back().type, kDocShiftClose);
    // Once only: the next Z report is refused at once, the shift being closed.
    auto again = on.client->sendCommand("<MAKE REPORT='Z'/>");
    ASSERT_FALSE(again.ok());
    EXPECT_NE(again.error().message().find("Ошибка ККТ #21"), std::string::npos) << again.error().message();
}

INSTANTIATE_TEST_SUITE_P(Faults, LateOverLink, ::testing::Values(Link::Tcp, Link::Serial),
                         [](const auto& row) { return std::string(row.param == Link::Tcp ? "Tcp" : "Serial"); });

// The other cashier's sale is a real receipt: signed, in the archive and the
// OFD's queue, counted in the shift, printed at once, while what the
// program's next PRINT prints stays the program's document.
TEST(CashierFault, SaleIsAReceiptOfTheShift) {
    SimRegister reg;
    ASSERT_FALSE(reg.fiscalize());
    EXPECT_FALSE(reg.makeCashierReceipt());  // no shift: nobody sells
    ASSERT_EQ(reg.handle(kOpenShift), "<OK/>");
    ASSERT_TRUE(reg.makeCashierReceipt());
    const RegisterState s = reg.state();
    const ArchiveDocument& sale = s.archive.back();
    EXPECT_EQ(sale.type, kDocReceipt);
    EXPECT_EQ(sale.number, s.fn.lastFd);
    EXPECT_EQ(sale.fiscalSign.size(), 10u);
    EXPECT_NE(sale.xml.find("<T1020>10000</T1020>"), std::string::npos) << sale.xml;
    EXPECT_EQ(s.unsent.back(), sale.number);
    EXPECT_EQ(s.shift.receipts, 1);
    EXPECT_EQ(s.shift.incomeKopecks, 10000);
    EXPECT_EQ(s.shift.cashKopecks, 10000);

    // Printed for its buyer at once; the program's PRINT then prints the
    // shift-opening report it has not printed yet.
    ASSERT_EQ(reg.handle("<PRINT/>"), "<OK/>");
    const auto paper = reg.paperLines();
    const auto lineWith = [&](const char* text) {
        return std::find_if(paper.begin(), paper.end(),
                            [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_LT(lineWith("КАССОВЫЙ ЧЕК"), lineWith("ОТЧЕТ ОБ ОТКРЫТИИ СМЕНЫ"));
    EXPECT_NE(lineWith("ОТЧЕТ ОБ ОТКРЫТИИ СМЕНЫ"), paper.end());
}

// The option's syntax: what it takes, and what it says of what it does not.
TEST(FaultSpec, ReadsTheOptionOrSaysWhatIsWrong) {
    struct Case {
        const char* text;
        const char* kind;  // nullptr: refused with `error` in its message
        int64_t value;
        int times;
        const char* prefix;
        const char* error;
    };
    const Case cases[] = {
        {"lose", "lose", 0, kEveryTime, "", nullptr},
        {"cut:12*2@<GET", "cut", 12, 2, "<GET", nullptr},
        {"error-after:50@<REG BASE='0'", "error-after", 50, kEveryTime, "<REG BASE='0'", nullptr},
        {"late:0@<Do SHIFT='OPEN'", "late", 0, kEveryTime, "<Do SHIFT='OPEN'", nullptr},
        {"refuse:1*1@a@b*c:d", "refuse", 1, 1, "a@b*c:d", nullptr},  // the prefix is all after the first @
        {"no-last*3", "no-last", 0, 3, "", nullptr},
        {"drop", nullptr, 0, 0, nullptr, "неизвестный вид сбоя \"drop\""},
        {"cut", nullptr, 0, 0, nullptr, "cut:BYTES — ожидается число от 0 до"},
        {"cut:-1", nullptr, 0, 0, nullptr, "cut:BYTES — ожидается число"},
        {"refuse:x", nullptr, 0, 0, nullptr, "refuse:NO — ожидается число"},
        {"lose:5", nullptr, 0, 0, nullptr, "lose — без значения"},
        {"lose*0", nullptr, 0, 0, nullptr, "после * ожидается число раз от 1"},
        {"lose*", nullptr, 0, 0, nullptr, "после * ожидается число раз от 1"},
        {"lose@", nullptr, 0, 0, nullptr, "после @ нужно начало команды"},
        {"no-last@<GET", nullptr, 0, 0, nullptr, "no-last — без @ПРЕФИКС"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto fault = parseFaultSpec(c.text);
        if (!c.kind) {
            ASSERT_FALSE(fault.ok());
            EXPECT_NE(fault.error().message().find(c.error), std::string::npos) << fault.error().message();
            EXPECT_EQ(fault.error().message().rfind(std::string("--fault \"") + c.text + "\": ", 0), 0u);
            continue;
        }
        ASSERT_TRUE(fault.ok()) << fault.error().message();
        EXPECT_STREQ(fault.value().kind->name, c.kind);
        EXPECT_EQ(fault.value().value, c.value);
        EXPECT_EQ(fault.value().times, c.times);
        EXPECT_EQ(fault.value().prefix, c.prefix);
    }
}

}  // namespace
}  // namespace ts::sim::test
