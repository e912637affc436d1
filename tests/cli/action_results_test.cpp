// What tallyscope-cli prints after an action that succeeded: the shift and
// document it made, the value the register holds after a write, where the
// settings went and how many groups, how many documents went to the OFD.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "common/files.h"
#include "sim/ofd_server.h"
#include "testsupport/loopback_register.h"
#include "testsupport/sample_registration.h"
#include "testsupport/temp_dir.h"

namespace ts::clitest {
namespace {

using nlohmann::json;

class CliResults : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(loopback.start()); }

    CliRun cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"-t", loopback.target(), "--timeout", "10000"});
        return runCli(args);
    }
    std::string ok(const std::vector<std::string>& args) {
        const CliRun run = cli(args);
        EXPECT_EQ(run.exitCode, 0) << args[0] << ": " << run.err;
        return run.out;
    }
    void registerTheRegister() {
        ok({"register", files.write("request.json", testsupport::sampleRegistrationJson().dump()), "--yes"});
    }
    // The register's last document, as its archive holds it.
    std::string lastDocumentLines(int expectedType) {
        const sim::RegisterState state = loopback.reg.state();
        const sim::ArchiveDocument& doc = state.archive.back();
        EXPECT_EQ(doc.type, expectedType);
        return "ФД: " + std::to_string(doc.number) + "\nФП: " + doc.fiscalSign + "\n";
    }

    testsupport::LoopbackRegister loopback;
    testsupport::TempDir files;
};

TEST_F(CliResults, ShiftOperationsNameTheShiftAndTheDocument) {
    registerTheRegister();
    const CliRun opened = cli({"do", "open-shift", "Иванов", "--yes"});
    EXPECT_EQ(opened.out, "Смена открыта.\nСмена: 1\n" + lastDocumentLines(2));
    EXPECT_EQ(opened.err, "");
    // The X report is no fiscal document: the shift only.
    const size_t documents = loopback.reg.state().archive.size();
    EXPECT_EQ(ok({"do", "x-report"}), "X-отчёт напечатан.\nСмена: 1\n");
    EXPECT_EQ(loopback.reg.state().archive.size(), documents);
    const std::string closed = ok({"do", "close-shift", "Иванов", "--yes"});
    EXPECT_EQ(closed, "Смена закрыта.\nСмена: 1\n" + lastDocumentLines(5));
    const std::string reopened = ok({"do", "open-shift", "--yes"});
    EXPECT_EQ(reopened, "Смена открыта.\nСмена: 2\n" + lastDocumentLines(2));
}

// The shift opened but the answer never came back: the FN tells, the shift's
// document is printed once and the register holds one; a lost closing is
// neither repeated nor reported as a failure.
TEST_F(CliResults, LostAnswerToAShiftOperationMakesOneDocument) {
    registerTheRegister();
    const size_t before = loopback.reg.state().archive.size();
    loopback.faults.loseAnswers("<Do SHIFT='OPEN'");
    const CliRun opened = cli({"do", "open-shift", "Иванов", "--yes"});
    loopback.faults.clear();
    EXPECT_EQ(opened.exitCode, 0) << opened.err;
    ASSERT_EQ(loopback.reg.state().archive.size(), before + 1);
    EXPECT_EQ(opened.out, "Смена открыта.\nСмена: 1\n" + lastDocumentLines(2));
    EXPECT_NE(opened.err.find("Предупреждение: ответ ККТ на команду не получен ("), std::string::npos) << opened.err;

    loopback.faults.loseAnswers("<Do SHIFT='CLOSE'");
    const CliRun closed = cli({"do", "close-shift", "Иванов", "--yes"});
    loopback.faults.clear();
    EXPECT_EQ(closed.exitCode, 0) << closed.err;
    ASSERT_EQ(loopback.reg.state().archive.size(), before + 2);
    EXPECT_EQ(closed.out, "Смена закрыта.\nСмена: 1\n" + lastDocumentLines(5));
    EXPECT_FALSE(loopback.reg.state().shift.open);
}

TEST_F(CliResults, ShiftOperationThatFailedPrintsNoResult) {
    registerTheRegister();
    const CliRun closed = cli({"do", "close-shift", "Иванов", "--yes"});
    EXPECT_EQ(closed.exitCode, 1);
    EXPECT_EQ(closed.out, "");
    EXPECT_EQ(closed.err, "Ошибка ККТ #21: ошибка ФН: смена закрыта\n");
}

// The value printed is the one read back, in `get`'s form: a header line
// written without a format reads back with the register's own.
TEST_F(CliResults, SetPrintsTheValueNowOnTheRegister) {
    const struct Case {
        std::vector<std::string> set, get;
    } cases[] = {
        {{"set", "timezone", "5"}, {"get", "timezone"}},
        {{"set", "com", "57600"}, {"get", "com"}},
        {{"set", "power", "1"}, {"get", "power-flag"}},
        {{"set", "lan", R"({"Port": 8300})"}, {"get", "lan"}},
        {{"set", "header-line", "1", "0", "ИТОГО"}, {"get", "header", "1"}},
        {{"set", "option", "2", "1"}, {"get", "options"}},
        {{"set", "cashier", "Петров"}, {"get", "cashier"}},
    };
    for (const Case& c : cases) {
        const std::string printed = ok(c.set);
        const std::string now = ok(c.get);
        const std::string value = now.substr(0, now.size() - 1);  // without its final line break
        const bool record = value.find('\n') != std::string::npos;
        EXPECT_EQ(printed, std::string("Записано. На ККТ сейчас:") + (record ? "\n" : " ") + now) << c.set[1];
    }
    EXPECT_NE(ok({"get", "header", "1"}).find(R"("Text": "ИТОГО")"), std::string::npos);
    EXPECT_EQ(ok({"get", "timezone"}), "5\n");
}

TEST_F(CliResults, SettingsExportSaysWhereAndHowManyGroups) {
    const std::string path = files.path() + "/settings.json";
    const std::string printed = ok({"settings", "export", path});
    auto written = readFile(path, 1 << 20);
    ASSERT_TRUE(written.ok()) << written.error().message();
    const json groups = json::parse(written.value());
    ASSERT_EQ(groups.size(), 8u) << written.value();
    EXPECT_EQ(printed, "Записано 8 групп настроек в " + path + "\n");
    // On standard output the file itself, with no line about it.
    EXPECT_EQ(ok({"settings", "export"}), written.value());
}

TEST_F(CliResults, OfdSendAllCountsTheDocumentsSent) {
    registerTheRegister();
    ok({"do", "open-shift", "Иванов", "--yes"});
    sim::SimOfdServer ofdServer;
    ASSERT_FALSE(ofdServer.start());
    ok({"set", "ofd", json{{"Addr", "127.0.0.1"}, {"Port", ofdServer.port()}, {"Client", "1"}}.dump()});
    const json before = json::parse(ok({"get", "ofd-status"}));
    ASSERT_EQ(before.value("Count", 0), 2) << before.dump();

    const std::string out = ok({"ofd", "send", "--all"});
    const std::string last = "Нет неотправленных документов\nОтправлены в ОФД 2 документа\n";
    ASSERT_GE(out.size(), last.size());
    EXPECT_EQ(out.substr(out.size() - last.size()), last) << out;
    EXPECT_EQ(ok({"ofd", "send", "--all"}), "Нет неотправленных документов\n");
}

}  // namespace
}  // namespace ts::clitest
