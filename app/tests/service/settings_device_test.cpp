// Reading all settings and writing changes, against the simulated register
// over loopback TCP.
#include <sstream>

#include <gtest/gtest.h>

#include "app/service/apply_pipeline.h"
#include "app/diagnostic_log.h"
#include "app/service/settings_read.h"
#include "driver/orvek_driver.h"
#include "settings/compare.h"
#include "settings/snapshot_json.h"
#include "testsupport/loopback_register.h"

namespace ts::app {
namespace {

using settings::SettingsSnapshot;

class SettingsOnDevice : public testsupport::LoopbackRegisterTest {
protected:
    // The base fixture is constructed with an empty argument list and 3000.
    SettingsOnDevice() : LoopbackRegisterTest({}, 3000) {}
    void SetUp() override {
        LoopbackRegisterTest::SetUp();
        // If the base SetUp failed fatally, no register is running, so connecting is skipped.
        // Connect must return an empty (false) result for the test to go on.
        if (HasFatalFailure()) return;
        ASSERT_FALSE(dev->Connect());
    }

    // Reads everything and converts it to a shared const snapshot, the form that settings::Compare
    // takes.
    std::shared_ptr<const SettingsSnapshot> readSnapshot() {
        return std::make_shared<const SettingsSnapshot>(snapshotFromDevice(ReadAllSettings(*dev)));
    }
};

// ReadAllSettings must send exactly these thirteen queries in this order, with the four header
// queries last. Any listed failure fails the test.
TEST_F(SettingsOnDevice, ReadAskEverythingInOrder) {
    const size_t before = loopback.commands().size();
    const DeviceSettings read = ReadAllSettings(*dev);
    EXPECT_EQ(loopback.commandsSince(before),
              (std::vector<std::string>{"<GET DATE='?' TIME='?'/>", "<GET OFD='?'/>", "<GET OISM='?'/>",
                                        "<GET LAN='?'/>", "<GET PRINTER='?'/>", "<GET CD='?'/>",
                                        "<OPTION/>", "<GET TIMEZONE='?'/>", "<GET REG='?'/>",
                                        "<GET HEADER='1'/>", "<GET HEADER='2'/>", "<GET HEADER='3'/>",
                                        "<GET HEADER='4'/>"}));
    for (const auto& f : read.Failures) ADD_FAILURE() << f.first << ": " << f.second.message();
    ASSERT_TRUE(read.Lan && read.Ofd && read.Printer && read.Options && read.Drawer && read.Oism);
    EXPECT_EQ(read.Lan->Addr, "192.168.1.50");
    EXPECT_EQ(read.Timezone, 3);
    EXPECT_EQ(read.Headers.size(), 4u);
    EXPECT_FALSE(firstSnapshotFailure(read));
}

// Each fault spec fails the first command that starts with the given prefix, once. Failed parts
// are left out, except the timezone, which falls back to 0. Failures are named by query.
// firstSnapshotFailure returns the earliest in read order, which here is the LAN query.
TEST_F(SettingsOnDevice, FailedQueriesLeaveTheirPartOut) {
    loopback.reg.failCommands("<GET LAN", 1);
    loopback.reg.failCommands("<GET TIMEZONE", 1);
    loopback.reg.failCommands("<GET HEADER='2'", 1);
    const DeviceSettings read = ReadAllSettings(*dev);
    EXPECT_FALSE(read.Lan);
    EXPECT_TRUE(read.Ofd);
    EXPECT_EQ(read.Timezone, 0);
    EXPECT_EQ(read.Headers.count(2), 0u);
    EXPECT_EQ(read.Headers.count(3), 1u);
    std::vector<std::string> failed;
    for (const auto& f : read.Failures) failed.push_back(f.first);
    for (const char* name : {"GetLanSettings", "GetTimezone", "GetHeader(2)"}) {
        EXPECT_NE(std::find(failed.begin(), failed.end(), name), failed.end()) << name;
    }
    ASSERT_TRUE(firstSnapshotFailure(read));
    EXPECT_EQ(firstSnapshotFailure(read)->first, "GetLanSettings");
}

// Export, edit the printer model and the LAN address in the file, apply:
// the printer is written first, the LAN last, then the device reboots, and a
// new export shows the new values.
TEST_F(SettingsOnDevice, ExportEditApplyExport) {
    // The snapshot goes through JSON text and back, so the edited file must still parse into a
    // snapshot.
    const auto device = readSnapshot();
    nlohmann::json file = nlohmann::json::parse(settings::snapshotJsonText(*device));
    file["Printer"]["Model"] = "2";
    file["Lan"]["Addr"] = "192.168.1.77";
    auto edited = settings::parseSnapshotJson(file.dump(2));
    ASSERT_TRUE(edited.ok()) << edited.error().message();
    const auto target = std::make_shared<const SettingsSnapshot>(edited.value());

    auto changes = settings::Compare(device, target);
    ASSERT_EQ(changes.size(), 2u);
    // Reversing the list checks that the pipeline sorts its writes itself: the printer is written
    // before the LAN.
    std::reverse(changes.begin(), changes.end());  // the pipeline orders them itself

    std::vector<std::string> progress, failures;
    size_t commandsAtFinish = 0;
    const size_t before = loopback.commands().size();
    // The three callbacks receive the progress for step i of n, the final result, and each failure
    // line.
    const ApplyResult result = ApplyChangesPipeline(
        *dev, changes,
        {[&](int i, int n) { progress.push_back(applyProgressText(i, n)); },
         [&](const ApplyResult&) { commandsAtFinish = loopback.commands().size(); },
         [&](const std::string& line) { failures.push_back(line); }});

    EXPECT_EQ(result.total, 2);
    EXPECT_EQ(result.failures, 0);
    EXPECT_TRUE(result.networkChanged);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(progress, (std::vector<std::string>{"Запись 1/2...", "Запись 2/2..."}));
    const auto sent = loopback.commandsSince(before);
    // Two writes and then a reboot command. The finish callback already sees the two writes but
    // not the reboot, so the summary is shown before the device restarts.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].rfind("<SET PRINTER='2'", 0), 0u) << sent[0];
    EXPECT_EQ(sent[1].rfind("<SET LAN='192.168.1.77'", 0), 0u) << sent[1];
    EXPECT_EQ(sent[2], "<DEVICE JOB='0'/>");
    EXPECT_EQ(commandsAtFinish, before + 2) << "the summary comes before the reboot";
    EXPECT_EQ(applySuccessText(result.networkChanged),
              "Настройки успешно сохранены.\n\nБыли изменены сетевые настройки. Устройство перезагружается...");

    // After the reboot the device reads back exactly the edited snapshot.
    EXPECT_EQ(*readSnapshot(), *target);
    EXPECT_TRUE(settings::Compare(readSnapshot(), target).empty());
}

TEST_F(SettingsOnDevice, FailingChangesAreCountedAndTheRestWritten) {
    const auto device = readSnapshot();
    SettingsSnapshot edited = *device;
    edited.Printer.Model = "2";
    edited.Printer.BaudRate = 9600;
    edited.Timezone = 5;
    edited.Options.b1 = 2;
    edited.Cliches[1] = {{"ООО Ромашка", "000001"}};
    auto changes = settings::Compare(device, std::make_shared<const SettingsSnapshot>(edited));
    ASSERT_EQ(changes.size(), 5u);

    // A single failing printer command makes both printer changes fail, so the count is 2. The
    // other three changes are still written. With no network change, no reboot is sent.
    loopback.reg.failCommands("<SET PRINTER", 1);
    const DiagLogCapture diagnostics;
    const size_t before = loopback.commands().size();
    const ApplyResult result = ApplyChangesPipeline(*dev, changes);
    loopback.reg.clearFaults();

    EXPECT_EQ(result.failures, 2);
    EXPECT_FALSE(result.networkChanged);
    EXPECT_EQ(applyFailureCountText(result.failures), "Не удалось применить 2 настройки.");
    // Each failure in the diagnostic log, nothing on standard output.
    const std::vector<std::string> lines = diagnostics.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("Error applying Printer_Model: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("Error applying Printer_Baud: ", 0), 0u) << lines[1];
    for (const auto& c : loopback.commandsSince(before)) EXPECT_NE(c, "<DEVICE JOB='0'/>");

    const auto after = readSnapshot();
    EXPECT_EQ(after->Printer, device->Printer);
    EXPECT_EQ(after->Timezone, 5);
    EXPECT_EQ(after->Options.b1, 2);
    EXPECT_EQ(after->headerLines(1).at(0), (driver::ClicheLineData{"ООО Ромашка", "000001"}));
}

// An empty list sends nothing, returns total 0 and never calls the finish callback. A null
// progress callback is accepted.
TEST_F(SettingsOnDevice, EmptyListWritesNothing) {
    const size_t before = loopback.commands().size();
    bool finished = false;
    const ApplyResult r = ApplyChangesPipeline(*dev, {}, {nullptr, [&](const ApplyResult&) { finished = true; }});
    EXPECT_EQ(r.total, 0);
    EXPECT_FALSE(finished);
    EXPECT_TRUE(loopback.commandsSince(before).empty());
}

}  // namespace
}  // namespace ts::app
