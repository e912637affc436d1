// settings apply: what the command says it did when some writes fail.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "testsupport/loopback_register.h"
#include "testsupport/temp_dir.h"

namespace ts::clitest {
namespace {

using nlohmann::json;

// A network change reboots the register even when another write failed;
// the output says so, beside how many settings were written.
TEST(SettingsApply, SaysItRebootedAfterFailedWrites) {
    testsupport::LoopbackRegister loopback;
    ASSERT_FALSE(loopback.start());
    testsupport::TempDir files;
    const std::vector<std::string> device = {"-t", loopback.target(), "--timeout", "10000"};
    const auto cli = [&device](std::vector<std::string> args) {
        args.insert(args.begin(), device.begin(), device.end());
        return runCli(args);
    };
    const CliRun exported = cli({"settings", "export"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    json wanted = json::parse(exported.out);
    wanted["Drawer"]["Fall"] = wanted["Drawer"]["Fall"].get<int>() + 50;
    wanted["Lan"]["Dns"] = "192.168.1.2";
    const std::string file = files.write("settings.json", wanted.dump(2));

    loopback.reg.failCommands("<SET CD", 99);
    const CliRun run = cli({"settings", "apply", file, "--yes"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.out.find("Error applying "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Не удалось применить 1 настройку.\nЗаписано 1 из 2.\n"
                           "В изменениях были сетевые настройки: устройство перезагружается...\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(loopback.count("<DEVICE JOB='0'/>"), 1u)
        << "commands: " << testing::PrintToString(loopback.commands());
}

}  // namespace
}  // namespace ts::clitest
