/*
 * Tests SendFirstUnsentDocument, which moves one unsent document from the register to the OFD
 * through the driver. When needed it switches the register to external-client mode for the read
 * and writes the earlier mode back afterwards. The fixture records every command the register
 * handles. commandsOf slices that record around one call, and label shortens each command so
 * expected sequences can be written as short names. Twists wrap the register's execution of a
 * command to change its answer, and faults on the OFD simulator, the register and the loopback
 * break one step at a time. The checks cover command order, error prefixes, the restored mode, a
 * closed FN read, and whether the document can still be sent later.
 */
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <regex>
#include <thread>

#include "app/diagnostic_log.h"
#include "app/ofd/ofd_transfer.h"
#include "driver/orvek_driver.h"
#include "sim/ofd_server.h"
#include "testsupport/eventually.h"
#include "testsupport/loopback_register.h"

using namespace ts;
using app::OfdTransferOptions;
using app::SendFirstUnsentDocument;

namespace {

using Commands = std::vector<std::string>;

// a is taken by value and returned extended, so nested joins build new sequences from shared
// pieces without changing them.
Commands join(Commands a, const Commands& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A short name for a device command: "GET INFO=O", "GET OFD", "SET OFD CLIENT=1", "OFD READ".
std::string label(const std::string& command) {
    // The static regexes are compiled once. head captures the verb, key and quoted value of the
    // first attribute; client finds a CLIENT attribute anywhere. For example, "<DO OFD='LOAD'"
    // gives verb DO, key OFD and value LOAD, and falls through to "OFD LOAD".
    static const std::regex head(R"(^<(\w+) (\w+)='([^']*)')"), client(R"( CLIENT='([^']*)')");
    std::smatch m, mode;
    // A command that does not start with a tag and a quoted attribute is returned whole, so it
    // shows up unchanged in a mismatch.
    if (!std::regex_search(command, m, head)) return command;
    const std::string verb = m[1], key = m[2], value = m[3];
    if (verb == "SET" && std::regex_search(command, mode, client)) return "SET " + key + " CLIENT=" + mode[1].str();
    // A "?" value is a query for the whole key, so "<GET OFD='?'" shortens to "GET OFD", while
    // "<GET INFO='O'" keeps its value as "GET INFO=O".
    if (verb == "GET") return value == "?" ? "GET " + key : "GET " + key + "=" + value;
    return key + " " + value;
}

using Execute = testsupport::LoopbackRegister::Execute;
using Twist = testsupport::LoopbackRegister::Twist;

// The switch to external mode is applied, but its answer is lost on the way.
std::string loseSwitchAnswer(const std::string& command, const Execute& execute) {
    // execute() runs first, so the register really applies the switch; only the answer to
    // CLIENT='1' is dropped and replaced by an empty string.
    std::string answer = execute();
    return command.find(" CLIENT='1'") != std::string::npos ? "" : answer;
}

// The register refuses to go back to its own client mode.
std::string refuseRestore(const std::string& command, const Execute& execute) {
    // The error is returned without calling execute(), so the register stays in mode 1. The
    // "restore refused" case relies on this when it expects mode "1" afterwards.
    if (command.find(" CLIENT='0'") != std::string::npos) return "<ERROR No='200'/>";
    return execute();
}

// A register and its OFD on loopback, both simulated; every command the
// register handles is recorded.
class TransferTest : public ::testing::Test {
public:
    // The OFD must listen first, because its port goes into the register options; reg points into
    // device and stays valid while device lives.
    void SetUp() override {
        ASSERT_FALSE(ofd.start());
        sim::RegisterOptions options;
        options.ofdPort = ofd.port();
        device = std::make_unique<testsupport::LoopbackRegister>(options);
        ASSERT_FALSE(device->start());
        reg = &device->reg;
        driver = std::make_unique<driver::OrvekDriver>(device->config(1000));
        options_.clientTimeout = std::chrono::milliseconds(1000);
        // A 20 ms retry interval keeps repeated connection attempts quick in the failure tests.
        options_.retryInterval = std::chrono::milliseconds(20);
        options_.sendLimit = std::chrono::seconds(20);
    }
    void TearDown() override {
        // device can be null if an ASSERT in SetUp returned before it was created.
        if (device) device->stop();
        ofd.stop();
    }

    int64_t unsent() { return driver->GetOfdExchangeStatus().value().Count; }
    std::string clientMode() { return driver->GetOfdSettings().value().Client; }
    void setClientMode(const std::string& mode) {
        // Read-modify-write, so only the client mode changes and the OFD address and port stay as
        // they are.
        auto settings = driver->GetOfdSettings().value();
        settings.Client = mode;
        ASSERT_FALSE(driver->SetOfdSettings(settings));
    }
    // The commands the register handled during `run`, by their short names.
    Commands commandsOf(const std::function<void()>& run) {
        // The record's size is taken before run(), so commands from setup and earlier calls are
        // left out.
        const std::size_t from = device->commands().size();
        run();
        const auto all = device->commands();
        Commands out;
        for (std::size_t i = from; i < all.size(); ++i) out.push_back(label(all[i]));
        return out;
    }

    app::DiagLogCapture diag;
    sim::SimOfdServer ofd;
    // The register points its OFD settings at `ofd`, whose port is known only
    // once it listens.
    std::unique_ptr<testsupport::LoopbackRegister> device;
    sim::SimRegister* reg = nullptr;
    std::unique_ptr<driver::OrvekDriver> driver;
    OfdTransferOptions options_;
};

}  // namespace

TEST_F(TransferTest, SendsReadyAndBuiltMessagesUntilNothingIsLeft) {
    reg->addUnsentDocuments(2);
    auto settings = driver->GetOfdSettings().value();
    settings.Client = "0";  // the register sends by itself
    ASSERT_FALSE(driver->SetOfdSettings(settings));
    const std::string mode = clientMode();
    std::vector<int64_t> counts;
    options_.onUnsentCount = [&](int64_t n) { counts.push_back(n); };

    // Each call sends exactly one document; over the two calls, one is found as a ready message
    // and the other is built by hand, as the two diagnostic lines expected below show.
    for (int sent = 1; sent <= 2; ++sent) {
        auto result = SendFirstUnsentDocument(*driver, options_);
        ASSERT_TRUE(result.ok()) << result.error().message();
        EXPECT_TRUE(result.value().Success);
        EXPECT_EQ(result.value().DocumentsSent, 1);
        EXPECT_EQ(result.value().ErrorMessage,
                  "Документ успешно отправлен в ОФД.\nФН: 7281440500123456\nКвитанция: 12 байт");
    }
    // onUnsentCount reports the count left after each send: 1, then 0.
    EXPECT_EQ(counts, (std::vector<int64_t>{1, 0}));
    EXPECT_EQ(ofd.acceptedCount(), 2u);
    EXPECT_TRUE(diag.contains("[OFD] Обнаружена сигнатура готового сообщения ОФД. Отправляем RAW."));
    EXPECT_TRUE(diag.contains("[OFD] Сигнатура не найдена. Формируем сообщение вручную."));
    EXPECT_EQ(clientMode(), mode);

    // With nothing left, the call still succeeds, with DocumentsSent 0 and a message, not an
    // error.
    auto nothing = SendFirstUnsentDocument(*driver, options_);
    ASSERT_TRUE(nothing.ok());
    EXPECT_EQ(nothing.value().DocumentsSent, 0);
    EXPECT_EQ(nothing.value().ErrorMessage, "Нет неотправленных документов");
}

// The commands of a transfer that ends well, by the register's client mode: the
// mode is written once before the read and once after, or not at all.
TEST_F(TransferTest, DeviceCommandsOfEachSuccessfulTransfer) {
    // The shared read-and-load sequence: open the FN read, read, close it, load the receipt, then
    // query again.
    const Commands read = {"GET INFO=F", "OFD BEGIN", "OFD READ", "OFD END", "OFD LOAD", "GET INFO=0"};
    struct Case {
        const char* name;
        int unsent;
        std::string mode;  // the register's client mode before
        Twist twist;
        Commands commands;
        int64_t sent;
        std::string modeAfter;
        bool restoreFailureLogged;
    };
    // "nothing to send" stops after the first query. "already external" never writes the mode.
    // "restore refused" still succeeds, but the mode stays "1" and the failure is logged.
    const Case cases[] = {
        {"nothing to send", 0, "0", nullptr, {"GET INFO=O"}, 0, "0", false},
        {"already external", 1, "1", nullptr, join({"GET INFO=O", "GET OFD"}, read), 1, "1", false},
        {"switched and restored", 1, "0", nullptr,
         join(join({"GET INFO=O", "GET OFD", "SET OFD CLIENT=1"}, read), {"SET OFD CLIENT=0"}), 1, "0", false},
        {"restore refused", 1, "0", refuseRestore,
         join(join({"GET INFO=O", "GET OFD", "SET OFD CLIENT=1"}, read), {"SET OFD CLIENT=0"}), 1, "1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Register state carries over between cases; each case expects zero unsent at its end, so
        // the next case starts clean.
        reg->addUnsentDocuments(c.unsent);
        setClientMode(c.mode);
        diag.clear();
        device->setTwist(c.twist);
        // The Error placeholder lets the result be assigned inside the commandsOf lambda and shows
        // whether the call ever ran.
        Result<app::OfdTransferResult> result = Error("not run");
        EXPECT_EQ(commandsOf([&] { result = SendFirstUnsentDocument(*driver, options_); }), c.commands);
        // The twist is cleared before the checks, so clientMode() and unsent() read through an
        // unaltered register.
        device->setTwist(nullptr);
        ASSERT_TRUE(result.ok()) << result.error().message();
        EXPECT_TRUE(result.value().Success);
        EXPECT_EQ(result.value().DocumentsSent, c.sent);
        EXPECT_EQ(clientMode(), c.modeAfter);
        EXPECT_EQ(diag.contains("[OFD] Не удалось восстановить режим клиента ОФД \"0\": "), c.restoreFailureLogged);
        EXPECT_EQ(unsent(), 0);
    }
}

// Whatever breaks, the mode comes back, the FN read is closed, and the
// document stays unsent until a later attempt sends it.
TEST_F(TransferTest, NothingIsLostWhateverFails) {
    const Commands start = {"GET INFO=O", "GET OFD", "SET OFD CLIENT=1"};
    const Commands read = {"GET INFO=F", "OFD BEGIN", "OFD READ", "OFD END"};
    // When the failure comes after OFD END, there is no LOAD: the read is closed and the mode is
    // restored straight away.
    const Commands sendFails = join(join(start, read), {"SET OFD CLIENT=0"});
    struct Fault {
        const char* name;
        std::function<void(TransferTest&)> set;
        const char* errorStart;
        Commands commands;  // those the register handled
    };
    // "register refuses the receipt" is the only case where LOAD reaches the register. "switch
    // answer lost" restores the mode right after the switch, with no read at all.
    const Fault cases[] = {
        {"OFD unreachable",
         [](TransferTest& t) {
             auto s = t.driver->GetOfdSettings().value();
             s.Port = 1;  // nothing listens there
             ASSERT_FALSE(t.driver->SetOfdSettings(s));
         },
         "ошибка отправки в ОФД: ", sendFails},
        {"connection closed mid-answer", [](TransferTest& t) { t.ofd.setCloseAfterBytes(10); },
         "ошибка отправки в ОФД: ", sendFails},
        {"wrong CRC", [](TransferTest& t) { t.ofd.setWrongCrc(true); }, "ошибка отправки в ОФД: ", sendFails},
        {"empty receipt body", [](TransferTest& t) { t.ofd.setEmptyBody(true); }, "ошибка ", sendFails},
        {"register refuses the receipt", [](TransferTest& t) { t.reg->failCommands("<DO OFD='LOAD'", 58); },
         "ошибка записи квитанции: ошибка записи квитанции ОФД: Ошибка ККТ #58: ошибка ФН: неверный формат квитанции",
         join(join(start, read), {"OFD LOAD", "SET OFD CLIENT=0"})},
        // The silenced command never reaches the register.
        {"register silent after the read", [](TransferTest& t) { t.device->faults.silenceCommands("<DO OFD='LOAD'"); },
         "ошибка записи квитанции: ", sendFails},
        {"switch answer lost", [](TransferTest& t) { t.device->setTwist(loseSwitchAnswer); },
         "ошибка установки режима внешнего клиента: ", join(start, {"SET OFD CLIENT=0"})},
    };
    for (const auto& fault : cases) {
        SCOPED_TRACE(fault.name);
        reg->addUnsentDocuments(1);
        // The count is taken after adding the document, so after the fault it must still equal
        // this value.
        const int64_t before = unsent();
        auto originalSettings = driver->GetOfdSettings().value();
        // Each case starts in mode "0", so both the switch and the restore appear in the expected
        // commands.
        originalSettings.Client = "0";
        ASSERT_FALSE(driver->SetOfdSettings(originalSettings));

        fault.set(*this);
        Result<app::OfdTransferResult> failed = Error("not run");
        EXPECT_EQ(commandsOf([&] { failed = SendFirstUnsentDocument(*driver, options_); }), fault.commands);
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error().message().rfind(fault.errorStart, 0), 0u) << failed.error().message();

        // Clear the fault, then check all three.
        ofd.clearFaults();
        reg->clearFaults();
        device->faults.clear();
        device->setTwist(nullptr);
        ASSERT_FALSE(driver->SetOfdSettings(originalSettings));  // undoes the unreachable address only
        EXPECT_EQ(clientMode(), originalSettings.Client);
        // A new read can only begin if the failed transfer closed its own; it is cancelled at
        // once, so the retry starts cleanly.
        auto begin = driver->OfdBeginRead();
        ASSERT_TRUE(begin.ok()) << "FN read left open: " << begin.error().message();
        ASSERT_FALSE(driver->OfdCancelRead());
        EXPECT_EQ(unsent(), before);

        // With every fault cleared, the same document must go through on the next attempt.
        auto retried = SendFirstUnsentDocument(*driver, options_);
        ASSERT_TRUE(retried.ok()) << retried.error().message();
        EXPECT_EQ(retried.value().DocumentsSent, 1);
        EXPECT_EQ(unsent(), before - 1);
    }
}

TEST_F(TransferTest, UnreachableOfdIsTriedFourTimes) {
    reg->addUnsentDocuments(1);
    auto s = driver->GetOfdSettings().value();
    s.Port = 1;
    ASSERT_FALSE(driver->SetOfdSettings(s));
    auto failed = SendFirstUnsentDocument(*driver, options_);
    ASSERT_FALSE(failed.ok());
    int attempts = 0;
    for (const auto& line : diag.lines()) {
        // Only lines with the OFD client's prefix that mention a connection attempt are counted.
        if (line.rfind("[OFDClient] ", 0) == 0 && line.find("Connection attempt") != std::string::npos) ++attempts;
    }
    EXPECT_GE(attempts, 4) << "the client logs each of its four connection attempts";
    EXPECT_TRUE(diag.contains("[OFD] Ошибка отправки: "));
}

TEST_F(TransferTest, SecondTransferOnTheSameDeviceIsRefusedWhileOneRuns) {
    reg->addUnsentDocuments(1);
    // The 700 ms answer delay keeps the first transfer busy. eventually() waits until it has
    // connected, so the second call surely lands while the first is still running.
    ofd.setAnswerDelay(std::chrono::milliseconds(700));
    auto first = std::async(std::launch::async, [&] { return SendFirstUnsentDocument(*driver, options_); });
    ASSERT_TRUE(testsupport::eventually([&] { return ofd.connectionCount() > 0; }));
    auto second = SendFirstUnsentDocument(*driver, options_);
    ASSERT_FALSE(second.ok());
    // The second call is refused at once with a message, not queued behind the first.
    EXPECT_EQ(second.error().message(), "передача документа в ОФД уже выполняется: дождитесь её завершения");
    auto result = first.get();
    ASSERT_TRUE(result.ok()) << result.error().message();
    EXPECT_EQ(result.value().DocumentsSent, 1);
}

TEST(ResolveFFDVersion, Table) {
    // Codes 2, 3 and 4 map to versions, and dotted text is accepted, with "1.10" read as "1.1".
    // Anything else, including empty and "5", gives "1.0".
    const std::pair<const char*, const char*> cases[] = {
        {"2", "1.05"}, {"3", "1.1"},  {"4", "1.2"},  {"1.1", "1.1"}, {"1.2", "1.2"}, {"1.05", "1.05"},
        {"1.10", "1.1"}, {"1.20", "1.2"}, {"1", "1.0"}, {"1.0", "1.0"}, {"", "1.0"}, {"5", "1.0"},
    };
    for (const auto& [ffd, version] : cases) EXPECT_EQ(app::resolveFFDVersion(ffd), version) << ffd;
}
