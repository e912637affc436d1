// tallyscope-cli end to end: the built program against the simulated register
// on a loopback port.
#include <stdlib.h>

#include <filesystem>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>

#include "app/fiscal/fiscal_operations.h"
#include "app/registration/reports.h"
#include "cli_runner.h"
#include "driver/orvek_driver.h"
#include "driver/text_encoding.h"
#include "ofdclient/client.h"
#include "sim/ofd_server.h"
#include "testsupport/loopback_register.h"
#include "testsupport/sample_registration.h"
#include "testsupport/scripted_device.h"
#include "testsupport/temp_dir.h"

namespace ts::clitest {
namespace {

using nlohmann::json;
using driver::RegData;

// The sample request, for services and marked goods.
std::string requestJson() {
    // Both flags come back from the register as ServiceAttr and MarkAttr "1" in
    // RegisterAndReadTheRegistrationBack.
    json request = testsupport::sampleRegistrationJson();
    request["service"] = true;
    request["marking"] = true;
    return request.dump();
}

// The first lines of a fiscal command: what was done, the document number and fiscal sign.
std::string documentLines(const std::string& done, const std::string& fd, const std::string& fp) {
    // For example, documentLines("Регистрация выполнена.", "1", "42") gives "Регистрация
    // выполнена.\nФД: 1\nФП: 42\n", the start every fiscal command's output is compared against.
    return done + "\nФД: " + fd + "\nФП: " + fp + "\n";
}

// Each test gets its own simulated register on a loopback port and its own temporary folder, so
// register state and files never carry over between tests.
class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        // start() reports a failure as a true value, so any error ends the test here before a
        // target is read.
        ASSERT_FALSE(loopback.start());
        target = loopback.target();
        requestFile = files.write("request.json", requestJson());
    }

    CliRun cli(std::vector<std::string> args) {
        // Every call through cli() is aimed at this test's register with a 10-second timeout;
        // tests that need another target or timeout call runCli directly.
        args.insert(args.begin(), {"-t", target, "--timeout", "10000"});
        return runCli(args);
    }
    // Runs a command that must succeed and returns its standard output.
    std::string ok(const std::vector<std::string>& args) {
        const CliRun run = cli(args);
        // EXPECT rather than ASSERT, so a failed command still returns its output and the test
        // goes on; the message names the command word and its standard error.
        EXPECT_EQ(run.exitCode, 0) << args[0] << ": " << run.err;
        return run.out;
    }
    json okJson(const std::vector<std::string>& args) {
        const std::string out = ok(args);
        // Parsing without exceptions turns output that is not JSON into a discarded value rather
        // than throwing inside the helper; tests that depend on the shape check is_object first.
        return json::parse(out, nullptr, false);
    }

    testsupport::LoopbackRegister loopback;
    // These references point into loopback, which is declared first and so is already constructed
    // when they are bound.
    sim::SimRegister& reg = loopback.reg;
    sim::LinkFaults& faults = loopback.faults;
    sim::TcpServer& server = loopback.server;
    std::string target;
    testsupport::TempDir files;
    std::string requestFile;

    // The registration as a report reads it, through a driver of its own.
    RegData deviceRegistration() {
        // A driver separate from the CLI reads the registration, so the expected report text is
        // built from what the register holds, not from what the CLI printed.
        driver::OrvekDriver device(loopback.config(10000));
        auto data = app::GetFullRegistrationData(device);
        EXPECT_TRUE(data.ok()) << data.error().message();
        // On a failed read an empty RegData is returned, so the caller's comparisons fail instead
        // of the test crashing.
        return data.ok() ? data.value() : RegData{};
    }
};

TEST_F(Cli, RegisterAndReadTheRegistrationBack) {
    const std::string registered = ok({"register", requestFile, "--yes"});
    const RegData after = deviceRegistration();
    // A fresh register makes its first document number 1; without that the expected report below
    // would not match anything.
    ASSERT_EQ(after.FdNumber, "1");
    // The document, then the report exactly as the program's dialog shows it.
    EXPECT_EQ(registered, documentLines("Регистрация выполнена.", "1", after.FpNumber) + "\n" + app::buildFormattedReportText(
                              {app::kReportRegistration, "", after, ""}).value());
    // The report carries the register's serial number as the simulator's default Identity gives
    // it, on its own padded line.
    EXPECT_NE(registered.find("\nЗН ФР                          : " + sim::Identity{}.serial + "\n"), std::string::npos)
        << registered;
    // Registration leaves the register's cashier set to "Администратор".
    EXPECT_EQ(okJson({"get", "cashier"}).value("Name", ""), "Администратор");

    const json read = okJson({"get", "reg"});
    ASSERT_TRUE(read.is_object());
    EXPECT_EQ(read.value("RNM", ""), testsupport::sampleRegistration().RNM);
    EXPECT_EQ(read.value("Inn", ""), "1234567890");
    EXPECT_EQ(read.value("OrgName", ""), "ООО Ромашка");
    EXPECT_EQ(read.value("OfdInn", ""), "7704358518");
    EXPECT_EQ(read.value("ServiceAttr", ""), "1");
    EXPECT_EQ(read.value("MarkAttr", ""), "1");

    // Reason codes "3,4" are stored as the registration's Base, and the re-registration is the
    // register's second document.
    const std::string reregistered = ok({"reregister", requestFile, "3,4", "--yes"});
    const RegData changed = deviceRegistration();
    EXPECT_EQ(changed.FdNumber, "2");
    EXPECT_EQ(changed.Base, "3,4");
    EXPECT_EQ(reregistered, documentLines("Перерегистрация выполнена.", "2", changed.FpNumber) + "\n" + app::buildFormattedReportText(
                                {app::kReportRegistration, "", changed, ""}).value());

    const std::string info = ok({"info"});
    // info ends its lines with "\r\n", unlike the other commands, which end them with "\n".
    EXPECT_NE(info.find(" : " + read.value("RNM", "") + "\r\n"), std::string::npos) << info;
    EXPECT_NE(info.find(" : ООО Ромашка\r\n"), std::string::npos) << info;
}

TEST_F(Cli, CloseFnPrintsTheClosingReport) {
    ok({"register", requestFile, "--yes"});
    ok({"do", "open-shift", "Иванов", "--yes"});
    // While a shift is open the register refuses to close the archive: exit 1, nothing on standard
    // output, and the register's error #20 at the start of standard error.
    const CliRun refused = cli({"close-fn", "--yes"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err.rfind("Ошибка ККТ #20:", 0), 0u) << refused.err;

    ok({"do", "close-shift", "Иванов", "--yes"});
    const std::string closed = ok({"close-fn", "--yes"});
    const sim::RegisterState state = reg.state();
    // archive.back() is the newest document, the one close-fn made; the test requires it to be of
    // type 6 before using its number and sign.
    const sim::ArchiveDocument& doc = state.archive.back();
    ASSERT_EQ(doc.type, 6);
    const std::string rnm = testsupport::sampleRegistration().RNM;
    const std::string header = documentLines("Фискальный архив закрыт.", std::to_string(doc.number), doc.fiscalSign) + "\n";
    // rfind(x, 0) == 0 is a starts-with test, used throughout these files.
    ASSERT_EQ(closed.rfind(header, 0), 0u) << closed;
    const std::string report = closed.substr(header.size());
    const std::string when = report.substr(0, report.find('\n'));
    // The closing time comes from the clock, so only its shape is checked; the value read is then
    // fed into buildCloseFnLines, so the rest of the report must match exactly.
    EXPECT_TRUE(std::regex_match(when, std::regex("Дата и время закрытия: \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d"))) << when;
    EXPECT_EQ(report, formatKeyValueText(app::buildCloseFnLines(
                          when.substr(when.find(": ") + 2), doc.fiscalSign, doc.number, rnm, state.fn.serial,
                          sim::Identity{}.serial, "г. Москва", "Магазин")));
}

// Once the document exists the command succeeds: a script that retries on
// failure must never make a second one. What failed after it is a warning.
TEST_F(Cli, DocumentMadeButLaterStepsFailed) {
    // refused is a command prefix the simulator answers with error code; warning is the line
    // expected on standard error.
    struct Case {
        const char* refused;
        int code;
        std::string warning;
    } cases[] = {
        {"<GET REG", 9, "Предупреждение: данные отчёта прочитать не удалось: Ошибка ККТ #9: неизвестная ошибка\n"},
        {"<PRINT", 500, "Предупреждение: отчёт не напечатан: Ошибка ККТ #500: нет бумаги в принтере\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        // The register is reset before each case, so each registration is again document 1 and the
        // archive holds exactly one document at the end.
        reg.handle("<MAKE FISCAL='RESET'/>");
        reg.failCommands(c.refused, c.code);
        const CliRun run = cli({"register", requestFile, "--yes"});
        // Faults are cleared before deviceRegistration, which itself sends the command that was
        // refused.
        reg.clearFaults();
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out.rfind(documentLines("Регистрация выполнена.", "1", deviceRegistration().FpNumber), 0), 0u)
            << run.out;
        EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
        // One document in the archive shows that the failed step after it did not lead to a second
        // registration.
        EXPECT_EQ(reg.state().archive.size(), 1u);
    }
}

// Without --yes nothing is done: the command as the register would get it
// and the question the window asks, and exit 2.
TEST_F(Cli, FiscalCommandsWithoutYesOnlyShowWhatTheyWouldDo) {
    // The cashier is read first to show that a preview leaves it unchanged.
    const std::string cashier = okJson({"get", "cashier"}).value("Name", "");
    const CliRun preview = cli({"register", requestFile});
    EXPECT_EQ(preview.exitCode, 2);
    // The preview's first line is the exact command the register would get, with the request's
    // flags as attributes.
    EXPECT_EQ(preview.out.rfind("Команда ККТ: <REG BASE='0' T1062='1' T1109='1' MARK='1' T1209='4'><T1048>ООО Ромашка"
                                "</T1048>", 0), 0u) << preview.out;
    EXPECT_NE(preview.out.find("\n\nВыполнить регистрацию ККТ?\nЗаводской номер ККТ: " + sim::Identity{}.serial +
                               "\nИНН: 1234567890\nОрганизация: ООО Ромашка\n"), std::string::npos) << preview.out;
    // The warning about the sample INN's check digits is part of the preview; the same request
    // still registers with --yes a few lines below.
    EXPECT_NE(preview.out.find("Предупреждение: ИНН 1234567890: контрольные цифры не сходятся, проверьте номер\n"),
              std::string::npos) << preview.out;
    EXPECT_EQ(preview.err, "Ничего не сделано: для выполнения добавьте --yes\n");
    // Nothing was made: the archive is still empty.
    EXPECT_TRUE(reg.state().archive.empty());
    EXPECT_EQ(okJson({"get", "cashier"}).value("Name", ""), cashier);

    ok({"register", requestFile, "--yes"});
    const CliRun replacement = cli({"reregister", requestFile, "1"});
    EXPECT_EQ(replacement.exitCode, 2);
    EXPECT_EQ(replacement.out.rfind("Команда ККТ: <REG BASE='1' ", 0), 0u) << replacement.out;
    // Reason 1 is named in the preview, with a notice that the one document already made has not
    // yet been sent to the OFD.
    EXPECT_NE(replacement.out.find("Причины: 1 - Замена ФН\n"), std::string::npos) << replacement.out;
    EXPECT_NE(replacement.out.find("Не отправлено в ОФД документов: 1. Документы старого ФН должны быть переданы в "
                                   "ОФД до его замены."), std::string::npos) << replacement.out;

    const CliRun closing = cli({"close-fn"});
    EXPECT_EQ(closing.exitCode, 2);
    EXPECT_EQ(closing.out.rfind("Команда ККТ: <MAKE FISCAL='CLOSE'></MAKE>\n\nВы действительно хотите закрыть "
                                "фискальный архив?\n", 0), 0u) << closing.out;
    EXPECT_EQ(reg.state().archive.size(), 1u);
    // After refused previews the FN still reports the phase it had after registration.
    EXPECT_EQ(okJson({"get", "fn"}).value("Phase", ""), "3");
}

// The register made the document but its answer never came back: the FN
// tells, the command prints the document and exits 0; the register holds one.
TEST_F(Cli, LostAnswerMakesOneDocument) {
    // The simulator executes REG but drops its answer; the output must then carry the fiscal sign
    // of the document actually archived.
    faults.loseAnswers("<REG ");
    const CliRun run = cli({"register", requestFile, "--yes"});
    faults.clear();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(reg.state().archive.size(), 1u);
    const sim::ArchiveDocument doc = reg.state().archive.front();
    EXPECT_EQ(run.out.rfind(documentLines("Регистрация выполнена.", "1", doc.fiscalSign), 0), 0u) << run.out;
    EXPECT_NE(run.err.find("Предупреждение: ответ ККТ на команду не получен ("), std::string::npos) << run.err;

    // Lost before the register had it: nothing made, and it says so.
    faults.silenceCommands("<REG ");
    // silenceCommands keeps REG from the register entirely; the 1-second timeout keeps this wait
    // short, and the error says the document was not made and can be retried.
    const CliRun notMade = runCli({"-t", target, "--timeout", "1000", "reregister", requestFile, "4", "--yes"});
    faults.clear();
    EXPECT_EQ(notMade.exitCode, 1);
    EXPECT_EQ(notMade.out, "");
    EXPECT_NE(notMade.err.find("Документ не сделан: "), std::string::npos) << notMade.err;
    EXPECT_NE(notMade.err.find("Операцию можно повторить."), std::string::npos) << notMade.err;
    EXPECT_EQ(reg.state().archive.size(), 1u);

    // Lost, and the FN cannot be asked afterwards: nobody knows, exit 5.
    bool lost = false;
    // The twist runs REG but returns an empty answer, then makes every later GET INFO='F' fail
    // with error 9, so the CLI cannot find out whether the document exists; that outcome exits 5.
    loopback.setTwist([&lost](const std::string& command, const testsupport::LoopbackRegister::Execute& execute) {
        if (command.rfind("<REG ", 0) == 0) {
            lost = true;
            (void)execute();
            return std::string();
        }
        if (lost && command == "<GET INFO='F'/>") return std::string("<ERROR No='9'/>");
        return execute();
    });
    const CliRun unknown = cli({"reregister", requestFile, "4", "--yes"});
    // The twist is removed so later commands in this fixture reach the register unchanged.
    loopback.setTwist(nullptr);
    EXPECT_EQ(unknown.exitCode, 5);
    EXPECT_EQ(unknown.out, "");
    EXPECT_NE(unknown.err.find("\nНеизвестно, сделан ли документ: "), std::string::npos) << unknown.err;
    EXPECT_NE(unknown.err.find("проверьте последний документ ККТ"), std::string::npos) << unknown.err;
}

TEST_F(Cli, ZReportClosesTheShiftOnceAndNamesItsDocument) {
    ok({"register", requestFile, "--yes"});
    ok({"do", "open-shift", "Иванов", "--yes"});
    const CliRun run = cli({"do", "z-report", "--yes"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const sim::RegisterState state = reg.state();
    const sim::ArchiveDocument& doc = state.archive.back();
    ASSERT_EQ(doc.type, 5);
    // The output names the shift closed, then the document number and fiscal sign, and nothing is
    // written to standard error.
    EXPECT_EQ(run.out, "Смена закрыта.\nСмена: 1\nФД: " + std::to_string(doc.number) + "\nФП: " + doc.fiscalSign + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(state.shift.open);
    // The z-report leaves the cashier set to "Администратор".
    EXPECT_EQ(okJson({"get", "cashier"}).value("Name", ""), "Администратор");

    // A second z-report with the shift already closed is refused with error #21 and makes no
    // document.
    const CliRun again = cli({"do", "z-report", "--yes"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err, "Ошибка ККТ #21: ошибка ФН: смена закрыта\n");
    EXPECT_EQ(reg.state().archive.size(), state.archive.size());
}

TEST_F(Cli, OpenAndCloseAShift) {
    ok({"do", "open-shift", "Иванов", "--yes"});
    EXPECT_EQ(okJson({"get", "shift"}).value("State", ""), "1");
    EXPECT_EQ(okJson({"get", "cashier"}).value("Name", ""), "Иванов");
    EXPECT_NE(ok({"info"}).find(" (Открыта)\r\n"), std::string::npos);

    // close-shift takes its own cashier name, here different from the one that opened the shift.
    ok({"do", "close-shift", "Admin", "--yes"});
    // Any state other than "1" is accepted once the shift is closed.
    EXPECT_NE(okJson({"get", "shift"}).value("State", ""), "1");
    EXPECT_NE(ok({"info"}).find(" (Закрыта)\r\n"), std::string::npos);
}

TEST_F(Cli, InfoIsTheAlignedSummary) {
    const std::string info = ok({"info"});
    size_t lines = 0;
    // Counts the "\r\n" pairs, stepping past each one; a text without them gives 0.
    for (size_t at = 0; (at = info.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    EXPECT_EQ(lines, 13u) << info;
    // "Модель ККТ" is 10 characters in a 35-character key column.
    EXPECT_EQ(info.rfind("Модель ККТ" + std::string(25, ' ') + " : " + sim::Identity{}.model + "\r\n", 0), 0u)
        << info;
}

TEST_F(Cli, UnsentMessageGoesToTheOfdAndItsReceiptIsLoaded) {
    ok({"register", requestFile, "--yes"});
    const json before = okJson({"get", "ofd-status"});
    ASSERT_GE(before.value("Count", 0), 1) << before.dump();

    const std::string hex = ok({"get", "ofd-message"});
    // Trailing newlines are trimmed before decoding; output made only of newlines becomes an empty
    // string, since npos + 1 wraps to 0.
    auto message = driver::fromHex(hex.substr(0, hex.find_last_not_of('\n') + 1));
    ASSERT_TRUE(message.ok()) << hex;

    sim::SimOfdServer ofdServer;
    ASSERT_FALSE(ofdServer.start());
    ofd::Config config;
    config.Timeout = std::chrono::seconds(10);
    // The message is sent straight to the simulated OFD server, and its answer is the receipt
    // loaded into the register below.
    auto answer = ofd::OfdClient(config).SendRaw(ofd::Context(), ofdServer.address(), message.value());
    ASSERT_TRUE(answer.ok()) << answer.error().message();

    // A receipt that belongs to no message is refused by the storage.
    const CliRun refused = cli({"set", "ofd-receipt", "0AFF10"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_FALSE(refused.err.empty());
    EXPECT_EQ(okJson({"get", "ofd-status"}).value("Count", 0), before.value("Count", 0));

    // The receipt goes back as uppercase hex, and the count of unsent messages drops by exactly
    // one.
    ok({"set", "ofd-receipt", driver::toHexUpper(answer.value().RawMessage)});
    EXPECT_EQ(okJson({"get", "ofd-status"}).value("Count", 0), before.value("Count", 0) - 1);
}

TEST_F(Cli, SettingsRecordChangesOnlyTheKeysGiven) {
    const json before = okJson({"get", "lan"});
    ASSERT_TRUE(before.is_object());
    // Only Port is given, so every other key of the record must come back as it was before.
    ok({"set", "lan", R"({"Port": 8300})"});
    json expected = before;
    expected["Port"] = 8300;
    EXPECT_EQ(okJson({"get", "lan"}), expected);

    const json lines = json::parse(R"([{"Text":"Магазин","Format":"100000"},{"Text":"ИТОГО","Format":""}])");
    // Two lines are set in header 1, and reading it back gives 10 lines; the first is stored as
    // given and an empty Format comes back as "000000".
    ok({"set", "header", "1", lines.dump()});
    const json header = okJson({"get", "header", "1"});
    ASSERT_EQ(header.size(), 10u);
    EXPECT_EQ(header[0], lines[0]);
    EXPECT_EQ(header[1].value("Text", ""), "ИТОГО");
    EXPECT_EQ(header[1].value("Format", ""), "000000");
}

TEST_F(Cli, DeviceFailuresExitOneWithTheErrorOnStandardError) {
    // failNext makes the register's next answer an error; get model then exits 1 with nothing on
    // standard output.
    faults.failNext(1, {"3", "", "", ""});
    const CliRun refused = cli({"get", "model"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.empty());
    EXPECT_FALSE(refused.err.empty());

    faults.failNext(1, {"3", "", "", ""});
    const CliRun info = cli({"info"});
    EXPECT_EQ(info.exitCode, 1);
    // info reports a failed read under a heading line ended by "\r\n", followed by the step that
    // failed.
    EXPECT_EQ(info.err.rfind("ОШИБКА ПОЛУЧЕНИЯ ДАННЫХ:\r\nошибка получения модели: ", 0), 0u) << info.err;

    // With the register's server stopped, the CLI cannot connect and exits 1 with a message.
    server.stop();
    const CliRun unreachable = cli({"get", "model"});
    EXPECT_EQ(unreachable.exitCode, 1);
    EXPECT_FALSE(unreachable.err.empty());
}

TEST_F(Cli, ArgumentErrorsExitTwoAndSendNothing) {
    const std::string badRequest = files.write("bad.json", R"({"OrgName": "x"})");
    // One byte over the 1048576-byte limit that the error message names.
    const std::string bigSettings = files.write("big.json", std::string((1 << 20) + 1, ' '));
    // "Lan" is accepted and "Lans" is reported as the unknown field.
    const std::string misspeltSettings = files.write("misspelt.json", R"({"Lan": {}, "Lans": {}})");
    // A 16-digit FN number, so the ofd ping cases that use it fail only on their address.
    const std::string fn = "9999078900005488";
    // The register would take both: an empty request changes its cashier, a
    // free-text version is stored where the window stores a code.
    const std::string emptyRequest = files.write("empty.json", "{}");
    json ffdText = json::parse(requestJson());
    ffdText["ffd_ver"] = "1.2";
    const std::string ffdTextRequest = files.write("ffd.json", ffdText.dump());
    // A number too large for a double fails the JSON reading itself.
    const std::string hugeRequest = files.write("huge.json", R"({"rnm": "1", "tax_systems": 1e400})");
    const std::string hugeSettings = files.write("settings.json", R"({"Timezone": 1e400})");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"nosuch"}, "неизвестная команда nosuch"},
        {{"get"}, "get ожидает один из элементов: model, "},
        {{"get", "nosuch"}, "неизвестный элемент nosuch"},
        {{"get", "header"}, "неверное число аргументов: get header N"},
        {{"get", "model", "1"}, "неверное число аргументов: get model"},
        {{"get", "doc", "12x"}, "N: ожидается целое число, получено \"12x\""},
        {{"set", "printer", "{bad"}, "printer: неверный JSON"},
        {{"set", "printer", R"({"BaudRate":1e400})"}, "printer: неверный JSON: "},
        {{"set", "printer", R"({"BaudRate": "fast"})"}, "printer: field \"BaudRate\""},
        {{"set", "lan", R"({"addr": "10.0.0.2"})"}, "lan: неизвестное поле \"addr\""},
        {{"set", "ofd", "[1]"}, "ofd: ожидается объект JSON"},
        {{"set", "datetime", "2024-13-01T00:00:00"}, "дата и время: ожидается"},
        {{"set", "option", "10", "1"}, "N: ожидается число от 0 до 9"},
        {{"set", "com", "9600x"}, "СКОРОСТЬ: ожидается целое число"},
        {{"set", "header", "1", "{}"}, "строки: ожидается список JSON"},
        {{"set", "header-line", "1", "10", "x"}, "СТРОКА: ожидается число от 0 до 9"},
        {{"set", "ofd-receipt", "ABC"}, "квитанция HEX"},
        {{"do", "feed", "five"}, "N: ожидается целое число"},
        {{"do", "launch"}, "неизвестный элемент launch"},
        {{"register", files.path() + "/missing.json"}, "не удалось открыть файл"},
        {{"register", badRequest}, "неизвестное поле \"OrgName\""},
        {{"register", hugeRequest}, hugeRequest + ": неверный JSON: "},
        {{"settings", "diff", hugeSettings}, hugeSettings + ": неверный JSON: "},
        {{"settings", "apply", hugeSettings, "--yes"}, hugeSettings + ": неверный JSON: "},
        {{"reregister", requestFile, "1,x"}, "КОДЫ: ожидается"},
        {{"reregister", requestFile, ""}, "КОДЫ: ожидается список чисел"},
        {{"close-fn", "now"}, "close-fn не принимает аргументов"},
        {{"register", emptyRequest, "--yes"}, emptyRequest + ": ИНН должен состоять только из цифр"},
        {{"reregister", ffdTextRequest, "4", "--yes"}, "Версия ФФД \"1.2\" не поддерживается: укажите код 2"},
        {{"rnm", "1", "2"}, "rnm ожидает три аргумента"},
        {{"register", "/dev/zero"}, "файл /dev/zero больше 1048576 байт"},
        {{"settings", "diff", bigSettings}, "файл " + bigSettings + " больше 1048576 байт"},
        {{"settings", "apply", misspeltSettings}, misspeltSettings + ": неизвестное поле «Lans»"},
        {{"ofd", "ping", "127.0.0.1:99999", fn}, "АДРЕС:ПОРТ: ожидается адрес и порт от 1 до 65535"},
        {{"ofd", "ping", "127.0.0.1", fn}, "АДРЕС:ПОРТ: ожидается"},
        {{"ofd", "ping", ":7777", fn}, "АДРЕС:ПОРТ: ожидается"},
        {{"ofd", "ping", "127.0.0.1:7777", "12345"}, "ФН: ожидается номер ФН из 16 цифр"},
        {{"ofd", "ping", "127.0.0.1:7777", "99990789000054x8"}, "ФН: ожидается номер ФН из 16 цифр"},
        {{"-t", "", "get", "model"}, "не задано устройство"},
    };
    for (const auto& c : cases) {
        // The trace names the case by its first one or two words.
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Argument errors print nothing to standard output; all of them are caught before the
        // register is dialled, as the connection count below shows.
        EXPECT_TRUE(run.out.empty());
    }
    EXPECT_EQ(server.connectionCount(), 0);
}

// profiles list reads the store itself: a file it cannot read or parse is
// an error (exit 1), not an empty list.
TEST(CliWithoutDevice, ProfilesListFailsWhenTheFileCannotBeRead) {
    testsupport::TempDir folder;
    ::setenv("TALLYSCOPE_PROFILES_DIR", folder.path().c_str(), 1);
    // The child inherits TALLYSCOPE_PROFILES_DIR, since runProgram passes the environment on minus
    // only the target variable; a readable store lists each profile as serial, address and
    // version.
    folder.write("profiles.json", R"({"profiles": [{"serial_number": "0123456789", "connection_type": 6,
        "ip_address": "127.0.0.1", "tcp_port": 8200, "firmware_ver": "1.2"}]})");
    const CliRun listed = runCli({"profiles", "list"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.out, "SN0123456789 - 127.0.0.1:8200 - v1.2\n");

    // A truncated store is an error with exit 1, not an empty list.
    folder.write("profiles.json", "{\"profiles\": [");
    const CliRun damaged = runCli({"profiles", "list"});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_NE(damaged.err.find("ошибка разбора JSON: "), std::string::npos) << damaged.err;

    std::filesystem::remove(folder.path() + "/profiles.json");
    // A directory in place of the file makes reading fail, with its own message and nothing on
    // standard output.
    std::filesystem::create_directory(folder.path() + "/profiles.json");
    const CliRun unreadable = runCli({"profiles", "list"});
    EXPECT_EQ(unreadable.exitCode, 1);
    EXPECT_NE(unreadable.err.find("ошибка чтения файла профилей: "), std::string::npos) << unreadable.err;
    EXPECT_TRUE(unreadable.out.empty());
    ::unsetenv("TALLYSCOPE_PROFILES_DIR");
}

TEST(CliScripted, OfdSendAllSurvivesAnAbsurdCount) {
    testsupport::ScriptedTcpDevice device;
    // The scripted device answers the count query with an absurdly large count; the command has to
    // end with exit 1 and a message saying the document is empty or missing.
    device.setAnswer("<GET INFO='O'/>", "<ANS COUNT='9223372036854775807'/>");
    const CliRun run = runCli({"-t", "127.0.0.1:" + std::to_string(device.port()), "ofd", "send", "--all"});
    EXPECT_EQ(run.exitCode, 1) << run.err;  // the register then has no message to read
    EXPECT_NE(run.err.find("документ пуст или отсутствует"), std::string::npos) << run.err;
}

// --timeout is read like every other number argument: "+5000" as 5000.
TEST_F(Cli, TimeoutReadsLikeOtherNumbers) {
    // A leading plus sign is accepted; zero, negative, suffixed, empty and the last, over-large
    // value are each refused with exit 2.
    const CliRun plusSign = runCli({"-t", target, "--timeout", "+5000", "get", "model"});
    EXPECT_EQ(plusSign.exitCode, 0) << plusSign.err;
    for (const std::string bad : {"0", "-5", "5s", "", "1000000000"}) {
        const CliRun run = runCli({"-t", target, "--timeout", bad, "get", "model"});
        EXPECT_EQ(run.exitCode, 2) << bad;
        EXPECT_NE(run.err.find("--timeout ожидает положительное число миллисекунд"), std::string::npos) << run.err;
    }
}

TEST_F(Cli, TargetPortOutsideTheRangeIsRefusedUndialled) {
    // Each port out of range is refused with exit 2 before anything is dialled, so the server's
    // connection count stays 0.
    for (const std::string port : {"85136", "-1", "10000000000"}) {
        const CliRun run = runCli({"-t", "127.0.0.1:" + port, "get", "model"});
        EXPECT_EQ(run.exitCode, 2) << port;
        EXPECT_NE(run.err.find("неверный порт в адресе 127.0.0.1:" + port + ": ожидается число от 1 до 65535"),
                  std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
    EXPECT_EQ(server.connectionCount(), 0);
}

// A target is what was typed: a typo is refused before anything is dialled,
// never taken to the default port 8200 (where another register may listen)
// nor looked up as a host name.
TEST_F(Cli, ATypoInTheTargetReachesNoRegister) {
    // Three extra bytes ahead of a valid address make it invalid, and the message echoes them as
    // typed.
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        std::string target, error;
    } cases[] = {
        {target + "x", "неверный порт в адресе " + target + "x: ожидается число от 1 до 65535"},
        {"127.0.0.1:", "неверный порт в адресе 127.0.0.1:: ожидается число от 1 до 65535"},
        {":abc", "в адресе :abc не указан IP-адрес, имя узла или порт ККТ"},
        {"127.0.0.1 8200", "неверный адрес «127.0.0.1 8200»: ожидается IP-адрес или имя узла"},
        {bom + target, "неверный адрес «" + bom + "127.0.0.1»: ожидается IP-адрес или имя узла"},
    };
    for (const auto& c : cases) {
        const CliRun run = runCli({"-t", c.target, "get", "model"});
        EXPECT_EQ(run.exitCode, 2) << c.target;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST(CliWithoutDevice, RnmIsComputedLocally) {
    // rnm needs no device and no -t; the expected 16-digit result is fixed for these three
    // arguments.
    const CliRun run = runCli({"rnm", "1", "1234567890", "12345"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "0000000001047981\n");
}

}  // namespace
}  // namespace ts::clitest
