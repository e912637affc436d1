// settings diff: the changes a file would make, in the service tab's words,
// and a file the form would refuse refused before the register is asked.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "testsupport/loopback_register.h"
#include "testsupport/temp_dir.h"

namespace ts::clitest {
namespace {

using nlohmann::json;

// Each test starts from the settings the register holds now, as `settings export` prints them, so
// a test changes only the fields it names and compares against the register's real values.
class SettingsDiff : public testing::Test {
protected:
    void SetUp() override {
        // start() returns an Error that must be false, meaning no error, before any command is
        // sent.
        ASSERT_FALSE(loopback.start());
        const CliRun exported = cli({"settings", "export"});
        ASSERT_EQ(exported.exitCode, 0) << exported.err;
        device = json::parse(exported.out);
    }

    // Every command gets the loopback target and a 10-second timeout in front, so a test passes
    // only the subcommand and its arguments.
    CliRun cli(std::vector<std::string> args) {
        const std::vector<std::string> target = {"-t", loopback.target(), "--timeout", "10000"};
        args.insert(args.begin(), target.begin(), target.end());
        return runCli(args);
    }

    testsupport::LoopbackRegister loopback;
    testsupport::TempDir files;
    json device;
};

TEST_F(SettingsDiff, ShowsValuesAsTheFormShowsThem) {
    json wanted = device;
    wanted["Timezone"] = 5;
    wanted["Options"]["B2"] = 2;
    // Flips B3 whichever way it stands, so the diff always has an Opt_Cut line; the expected text
    // below makes the same choice.
    wanted["Options"]["B3"] = device["Options"]["B3"].get<int>() == 1 ? 0 : 1;
    wanted["Lan"]["Gw"] = "192.168.1.254";
    wanted["Cliches"]["3"] = json::array({{{"Text", "Спасибо за покупку"}, {"Format", "021001"}}});
    const CliRun run = cli({"settings", "diff", files.write("wanted.json", wanted.dump(2))});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const std::string cut = device["Options"]["B3"].get<int>() == 1 ? "включено -> выключено" : "выключено -> включено";
    // Only the gateway changes, so the address-and-mask prefix and the port suffix are the same on
    // both sides of the Lan_Settings line.
    const std::string lan = "IP " + device["Lan"]["Addr"].get<std::string>() + ", маска " +
                            device["Lan"]["Mask"].get<std::string>() + ", шлюз ";
    const std::string lanPort = ", порт " + std::to_string(device["Lan"]["Port"].get<int>());
    for (const std::string& line : std::vector<std::string>{
             "Timezone: Часовой пояс: UTC+3 (Мск) -> UTC+5 (Екб)\n",
             "Opt_Rounding: Опция: Округление: Нет -> 0.50\n",
             "Opt_Cut: Опция: Автоотрез: " + cut + "\n",
             "Lan_Settings: Сетевые настройки LAN: " + lan + device["Lan"]["Gw"].get<std::string>() + lanPort +
                 " -> " + lan + "192.168.1.254" + lanPort + "\n",
             "Cliche_3_0: Клише \"Подвал\", Строка 1: пустая строка (слева, шрифт A, масштаб 0×0) -> "
             "«Спасибо за покупку» (центр, шрифт A, масштаб 2×1)\n",
         }) {
        // Each expected line only has to appear somewhere in the output, in any order among the
        // others.
        EXPECT_NE(run.out.find(line), std::string::npos) << "missing: " << line << "in:\n" << run.out;
    }
    EXPECT_EQ(run.out.find("010"), std::string::npos) << "a raw header format:\n" << run.out;
}

// A file equal to the register's settings: diff and apply both exit 0 and print only that nothing
// would change.
TEST_F(SettingsDiff, SaysWhenNothingWouldChange) {
    const std::string file = files.write("same.json", device.dump(2));
    const CliRun diff = cli({"settings", "diff", file});
    ASSERT_EQ(diff.exitCode, 0) << diff.err;
    EXPECT_EQ(diff.out, "изменений нет\n");
    const CliRun apply = cli({"settings", "apply", file, "--yes"});
    ASSERT_EQ(apply.exitCode, 0) << apply.err;
    EXPECT_EQ(apply.out, "изменений нет\n");
}

// Each case spoils one field; apply must exit 2, name the file and the field in its message, and
// send the register nothing.
TEST_F(SettingsDiff, RefusesValuesTheFormWouldNamingFileAndField) {
    const struct {
        const char* field;
        json value;
        std::string message;
    } cases[] = {
        {"Timezone", 13, "поле «Timezone»: 13 — нет в списке часовых поясов"},
        {"Addr", "192.168.1.300", "поле «Lan.Addr»: «192.168.1.300» — не IP-адрес"},
        {"Port", 70000, "поле «Lan.Port»: 70000 — порт вне диапазона 1–65535"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        json wanted = device;
        // Timezone sits at the top level; the other fields sit under Lan.
        if (std::string(c.field) == "Timezone") wanted["Timezone"] = c.value;
        else wanted["Lan"][c.field] = c.value;
        const std::string file = files.write("bad.json", wanted.dump(2));
        // Comparing the command count before and after shows that the register received nothing
        // during the refused apply.
        const size_t before = loopback.commands().size();
        const CliRun run = cli({"settings", "apply", file, "--yes"});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find(file + ": " + c.message), std::string::npos) << run.err;
        EXPECT_EQ(loopback.commands().size(), before) << "the register was asked";
    }
}

}  // namespace
}  // namespace ts::clitest
