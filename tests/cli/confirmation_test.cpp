// --yes on the commands that make a fiscal document (and settings apply): an
// option wherever it stands after the command, never a value the register
// gets; without it only queries reach the register and the preview names
// the commands it would send, the register and what it would do.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "sim/register.h"
#include "testsupport/loopback_register.h"
#include "testsupport/sample_registration.h"
#include "testsupport/temp_dir.h"

namespace ts::clitest {
namespace {

using nlohmann::json;

// The confirmation option; a case puts it at every position after the command name.
constexpr const char* kYes = "--yes";
constexpr const char* kNothingDone = "Ничего не сделано: для выполнения добавьте --yes\n";

// Words of a case that stand for files the fixture writes.
constexpr const char* kRequestWord = "REQUEST.json";
// cli() replaces these words with the paths of files it writes before running.
constexpr const char* kSettingsWord = "SETTINGS.json";

class Confirmation : public ::testing::Test {
protected:
    // start() reports a failure as a true value, which ends the test here.
    void SetUp() override { ASSERT_FALSE(loopback.start()); }

    CliRun cli(std::vector<std::string> args) {
        for (std::string& word : args) {
            // Each REQUEST.json word writes the sample registration again; SETTINGS.json runs
            // settings export against the register first, so its queries fall inside a test's
            // window of commands.
            if (word == kRequestWord) word = files.write("request.json", testsupport::sampleRegistrationJson().dump());
            if (word == kSettingsWord) word = settingsFile();
        }
        return runCli(onTheRegister(args));
    }
    std::vector<std::string> onTheRegister(std::vector<std::string> args) const {
        args.insert(args.begin(), {"-t", loopback.target(), "--timeout", "10000"});
        return args;
    }
    // The register's settings with another time zone.
    std::string settingsFile() {
        const CliRun exported = runCli(onTheRegister({"settings", "export"}));
        EXPECT_EQ(exported.exitCode, 0) << exported.err;
        json wanted = json::parse(exported.out, nullptr, false);
        // A different time zone gives settings apply one change to send, the <SET TIMEZONE='5'/>
        // the table expects.
        wanted["Timezone"] = 5;
        return files.write("settings.json", wanted.dump());
    }
    void ok(const std::vector<std::string>& args) {
        const CliRun run = cli(args);
        // A fatal failure here ends only this helper; the calling test goes on.
        ASSERT_EQ(run.exitCode, 0) << testing::PrintToString(args) << ": " << run.err;
    }
    // Commands the register received from index first onward, so a test sees only what one run
    // sent.
    std::vector<std::string> commandsSince(size_t first) const { return loopback.commandsSince(first); }
    size_t archiveSize() const { return loopback.reg.state().archive.size(); }

    testsupport::LoopbackRegister loopback;
    testsupport::TempDir files;
};

// A command that takes --yes, the state it needs and the command that shows
// it ran (its start, as the register got it).
struct Confirmable {
    const char* name;
    std::vector<std::string> words;  // without --yes
    // before lists setup commands, each run with --yes already in it.
    std::vector<std::vector<std::string>> before;
    // The prefix of the command that must appear exactly once among the commands the run sent.
    std::string sent;
    std::string cashierSet;  // the <SET CASHIER> it sends first, if any
    // settings apply changes settings without making a fiscal document, so the archive size must
    // stay the same.
    bool makesDocument = true;
};

const Confirmable kConfirmables[] = {
    {"OpenShift", {"do", "open-shift", "Иванов"}, {}, "<Do SHIFT='OPEN'/>", "<SET CASHIER='Иванов' INN=''/>"},
    {"OpenShiftUnnamed", {"do", "open-shift"}, {}, "<Do SHIFT='OPEN'/>", ""},
    {"CloseShift", {"do", "close-shift", "Петров"}, {{"do", "open-shift", kYes}}, "<Do SHIFT='CLOSE'/>",
     "<SET CASHIER='Петров' INN=''/>"},
    {"ZReport", {"do", "z-report"}, {{"do", "open-shift", kYes}}, "<Do SHIFT='CLOSE'/>",
     "<SET CASHIER='Администратор' INN=''/>"},
    {"Register", {"register", kRequestWord}, {}, "<REG BASE='0' ", "<SET CASHIER='Администратор' INN=''/>"},
    {"Reregister", {"reregister", kRequestWord, "3,4"}, {{"register", kRequestWord, kYes}}, "<REG BASE='3,4' ",
     "<SET CASHIER='Администратор' INN=''/>"},
    {"CloseFn", {"close-fn"}, {{"register", kRequestWord, kYes}}, "<MAKE FISCAL='CLOSE'>", ""},
    {"SettingsApply", {"settings", "apply", kSettingsWord}, {}, "<SET TIMEZONE='5'/>", "", false},
};

// One command with --yes at one place after the command's name.
struct YesAt {
    const Confirmable* command;
    size_t at;
};

// Positions run from 1 to the number of words, so --yes is tried after the command name and after
// each later word; Reregister has 3 words and gives positions 1, 2 and 3.
std::vector<YesAt> everyPlace() {
    std::vector<YesAt> cases;
    for (const Confirmable& c : kConfirmables) {
        for (size_t at = 1; at <= c.words.size(); ++at) cases.push_back({&c, at});
    }
    return cases;
}

// Lets gtest print a parameter as a readable name and position in failure messages.
void PrintTo(const YesAt& c, std::ostream* out) { *out << c.command->name << " with --yes at " << c.at; }

class YesWhereverItStands : public Confirmation, public ::testing::WithParamInterface<YesAt> {};

TEST_P(YesWhereverItStands, ConfirmsAndIsNeverSent) {
    const Confirmable& c = *GetParam().command;
    for (const auto& step : c.before) ok(step);
    std::vector<std::string> args = c.words;
    args.insert(args.begin() + static_cast<long>(GetParam().at), kYes);
    // The index taken before the run, so commandsSince(first) holds only what this run sent.
    const size_t first = loopback.commands().size();
    const size_t documents = archiveSize();

    const CliRun run = cli(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> sent = commandsSince(first);
    // Every command the register has received, setup steps included, must be free of the --yes
    // word.
    for (const std::string& command : loopback.commands()) {
        EXPECT_EQ(command.find(kYes), std::string::npos) << command;
    }
    const auto startsWith = [](const std::string& prefix) {
        return [prefix](const std::string& command) { return command.rfind(prefix, 0) == 0; };
    };
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), startsWith(c.sent)), 1) << testing::PrintToString(sent);
    const auto cashiers = std::count_if(sent.begin(), sent.end(), startsWith("<SET CASHIER="));
    // With no cashier expected, no <SET CASHIER= may be sent at all; otherwise exactly one, and it
    // must be the expected one.
    if (c.cashierSet.empty()) {
        EXPECT_EQ(cashiers, 0) << testing::PrintToString(sent);
    } else {
        EXPECT_EQ(cashiers, 1) << testing::PrintToString(sent);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), c.cashierSet), 1) << testing::PrintToString(sent);
    }
    EXPECT_EQ(archiveSize(), documents + (c.makesDocument ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Commands, YesWhereverItStands, ::testing::ValuesIn(everyPlace()),
                         [](const ::testing::TestParamInfo<YesAt>& row) {
                             // Test names such as "RegisterAt1", built from the case's name and
                             // position.
                             return std::string(row.param.command->name) + "At" + std::to_string(row.param.at);
                         });

// The "Команда ККТ: " lines of a preview.
std::vector<std::string> previewedCommands(const std::string& preview) {
    std::vector<std::string> commands;
    const std::string label = "Команда ККТ: ";
    for (size_t at = 0; preview.compare(at, label.size(), label) == 0;) {
        const size_t end = preview.find('\n', at);
        commands.push_back(preview.substr(at + label.size(), end - at - label.size()));
        at = end + 1;
    }
    return commands;
}

// True for an empty list, so a preview that sends nothing passes.
bool onlyQueries(const std::vector<std::string>& commands) {
    return std::all_of(commands.begin(), commands.end(),
                       [](const std::string& c) { return c.rfind("<GET ", 0) == 0; });
}

// Without --yes a shift document is only shown, with the register's own
// serial number and shift; with it, the register gets exactly the commands
// shown, in that order.
TEST_F(Confirmation, ShiftDocumentsWithoutYesShowWhatTheyWouldDo) {
    const std::string serial = "Заводской номер ККТ: " + sim::Identity{}.serial + "\n";
    const std::string irreversible = "\n\nЭто необратимая операция!\n";
    // The cases run in order on one register: the first finds shift 0 closed, the second opens
    // shift 1, the third finds it open, the fourth closes it.
    const struct Case {
        std::vector<std::string> words;
        std::string preview;
        bool runs;  // with --yes the register makes it
    } cases[] = {
        {{"do", "close-shift", "Петров"},
         "Команда ККТ: <SET CASHIER='Петров' INN=''/>\nКоманда ККТ: <Do SHIFT='CLOSE'/>\n\nЗакрыть смену?\n" + serial +
             "Кассир: Петров\nСмена №0 закрыта: ККТ откажет, закрывать нечего." + irreversible,
         false},
        {{"do", "open-shift", "О'Брайен"},
         "Команда ККТ: <SET CASHIER='О&#39;Брайен' INN=''/>\nКоманда ККТ: <Do SHIFT='OPEN'/>\n\nОткрыть смену?\n" +
             serial + "Кассир: О'Брайен\nСмена №0 закрыта; будет открыта смена №1." + irreversible,
         true},
        {{"do", "open-shift"},
         "Команда ККТ: <Do SHIFT='OPEN'/>\n\nОткрыть смену?\n" + serial +
             "Кассир: тот, что уже установлен в ККТ\nСмена №1 открыта: ККТ откажет, пока она не закрыта." +
             irreversible,
         false},
        {{"do", "z-report"},
         "Команда ККТ: <SET CASHIER='Администратор' INN=''/>\nКоманда ККТ: <Do SHIFT='CLOSE'/>\n\nЗакрыть смену?\n" +
             serial + "Кассир: Администратор\nСмена №1 открыта; ККТ закроет её и напечатает Z-отчёт." + irreversible,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        const size_t documents = archiveSize();
        size_t first = loopback.commands().size();
        const CliRun preview = cli(c.words);
        EXPECT_EQ(preview.exitCode, 2);
        EXPECT_EQ(preview.out, c.preview);
        EXPECT_EQ(preview.err, kNothingDone);
        // A preview may only query the register: every command sent during it starts with "<GET ".
        EXPECT_TRUE(onlyQueries(commandsSince(first))) << testing::PrintToString(commandsSince(first));
        EXPECT_EQ(archiveSize(), documents);
        if (!c.runs) continue;

        std::vector<std::string> confirmed = c.words;
        confirmed.push_back(kYes);
        first = loopback.commands().size();
        ok(confirmed);
        std::vector<std::string> writes = commandsSince(first);
        // Queries are dropped, so only writes remain; the shown commands must be the first writes,
        // in the same order.
        writes.erase(std::remove_if(writes.begin(), writes.end(),
                                    [](const std::string& command) { return command.rfind("<GET ", 0) == 0; }),
                     writes.end());
        const std::vector<std::string> shown = previewedCommands(c.preview);
        ASSERT_GE(writes.size(), shown.size());
        EXPECT_EQ(std::vector<std::string>(writes.begin(), writes.begin() + static_cast<long>(shown.size())), shown);
        EXPECT_EQ(archiveSize(), documents + 1);
    }
}

// What the preview says when the register does not tell its shift.
TEST_F(Confirmation, PreviewNamesAShiftThatCouldNotBeRead) {
    // With the shift query refused with error 9, the preview still exits 2 and says the shift
    // could not be read.
    loopback.reg.failCommands("<GET INFO='0'", 9);
    const CliRun preview = cli({"do", "z-report"});
    EXPECT_EQ(preview.exitCode, 2);
    EXPECT_NE(preview.out.find("\nСостояние смены прочитать не удалось: Ошибка ККТ #9: "), std::string::npos)
        << preview.out;
    EXPECT_EQ(preview.err, kNothingDone);
}

// A cashier whose name starts with "-" follows "--"; an option that is not
// one of the command's is refused before anything is dialled, never taken as
// a name.
TEST_F(Confirmation, ValuesThatStartWithADashFollowTheEndOfOptions) {
    size_t first = loopback.commands().size();
    // "--" ends the options, so the name starting with "-" is sent as the cashier.
    ok({"do", "open-shift", kYes, "--", "-Петров-"});
    const std::vector<std::string> sent = commandsSince(first);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "<SET CASHIER='-Петров-' INN=''/>"), 1)
        << testing::PrintToString(sent);
    EXPECT_TRUE(loopback.reg.state().shift.open);

    // The connection count before the refused cases; being unchanged after them shows that none
    // was dialled.
    const int connections = loopback.server.connectionCount();
    const struct {
        std::vector<std::string> args;
        std::string error;
    } refused[] = {
        {{"do", "close-shift", "-Петров-", kYes}, "ошибка: do: неизвестный параметр -Петров- (значение, которое "
                                                  "начинается с «-», пишут после --: -- -Петров-)\n"},
        {{"do", "close-shift", kYes, "--", kYes}, "ошибка: do: --yes после -- не может быть значением: это "
                                                  "подтверждение, его ставят до --\n"},
        {{"register", "--force", kRequestWord}, "ошибка: register: неизвестный параметр --force"},
        {{"settings", "apply", "--", kYes}, "ошибка: settings: --yes после --"},
        {{kYes, "do", "z-report"}, "ошибка: --yes подтверждает команду: поставьте его после неё"},
    };
    for (const auto& c : refused) {
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.exitCode, 2) << testing::PrintToString(c.args);
        EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(loopback.server.connectionCount(), connections);
    // The shift opened at the start is still open, so none of the refused commands reached the
    // register.
    EXPECT_TRUE(loopback.reg.state().shift.open);
}

// The items that make no fiscal document take --yes and ignore it: a script
// may give it to every item of `do`.
TEST_F(Confirmation, OtherItemsIgnoreYes) {
    // A shift is opened first; each item then runs without and with --yes, and both runs must
    // print the same output and send the same commands.
    ok({"do", "open-shift", kYes});
    const std::vector<std::vector<std::string>> items{{"x-report"}, {"feed", "2"}, {"cut"}};
    for (const auto& item : items) {
        std::vector<std::string> plain{"do"}, confirmed{"do", kYes};
        plain.insert(plain.end(), item.begin(), item.end());
        confirmed.insert(confirmed.end(), item.begin(), item.end());
        size_t first = loopback.commands().size();
        const CliRun without = cli(plain);
        const std::vector<std::string> sentWithout = commandsSince(first);
        first = loopback.commands().size();
        const CliRun with = cli(confirmed);
        EXPECT_EQ(with.exitCode, 0) << with.err;
        EXPECT_EQ(with.out, without.out);
        EXPECT_EQ(commandsSince(first), sentWithout);
    }
}

}  // namespace
}  // namespace ts::clitest
