/*
 * Tests the connection sequence: turning typed or saved target text into a driver config,
 * connecting a driver to a loopback register, and the steps run after connecting, which identify
 * the device, save its profile and read then set the power flag. SavedProfiles points the
 * process-wide profile store at a temporary folder through an environment variable and empties it
 * around each test. AfterConnect starts a loopback register, connects a driver to it, and routes
 * the steps' log, profile saving and restart notice into fields the tests inspect. Tests script
 * the simulated register before calling afterConnect, then check the log, the saved profile and
 * the order of commands the register received.
 */
#include "app/connection/connection_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/connection/connection_target.h"
#include "testsupport/loopback_config.h"
#include "testsupport/loopback_register.h"
#include "testsupport/raw_tcp_peer.h"
#include "testsupport/temp_dir.h"

namespace ts::app {
namespace {

// The process-wide profile store, in a folder of its own.
class SavedProfiles : public ::testing::Test {
protected:
    // The variable must be set before ClearProfiles so the clear acts on the temporary folder;
    // ClearProfiles returns a falsy value on success, hence ASSERT_FALSE.
    void SetUp() override {
        ::setenv("TALLYSCOPE_PROFILES_DIR", folder_.path().c_str(), 1);
        ASSERT_FALSE(ClearProfiles());
    }
    void TearDown() override {
        // Clearing comes before unsetting the variable, so it still targets the test folder and
        // not the default store.
        EXPECT_FALSE(ClearProfiles());
        ::unsetenv("TALLYSCOPE_PROFILES_DIR");
    }
    // The folder lives as long as the fixture, so each test starts from an empty store.
    testsupport::TempDir folder_;
};

TEST_F(SavedProfiles, TargetsAndProfileLinesResolveLikeTheConnectionBar) {
    ConnectionProfile serial;
    serial.SerialNumber = "0123456789";
    serial.ComName = "COM3";
    serial.BaudRate = 9600;
    // UpsertProfile returns falsy on success; these two profiles are the ones the text cases below
    // find by serial number.
    ASSERT_FALSE(UpsertProfile(serial));
    ConnectionProfile network;
    network.SerialNumber = "0493001234";
    network.ConnectionType = driver::kConnectionTcp;
    network.IPAddress = "10.0.0.5";
    network.TCPPort = 5555;
    ASSERT_FALSE(UpsertProfile(network));

    // Each case gives the typed text, the serial of the profile expected to match, whether
    // serial-like text matched no profile, and the resulting connection string.
    struct Case {
        std::string text;
        std::string serial;  // of the profile used; empty: none
        bool notFound;
        std::string where;   // getConnString of the config
    } cases[] = {
        {serial.DisplayString(), "0123456789", false, "COM3:9600"},
        {"SN0493001234", "0493001234", false, "10.0.0.5:5555"},
        {"SN0493001234 - 127.0.0.1:1 - v1", "0493001234", false, "10.0.0.5:5555"},  // the stored target wins
        {"SN999 - COM7 - —", "", true, "SN999 - COM7 - —:8200"},
        {"S", "", false, "S:8200"},
        {"COM5:9600", "", false, "COM5:9600"},
        {"192.168.1.50", "", false, "192.168.1.50:8200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto resolved = resolveTarget(c.text);
        ASSERT_TRUE(resolved.ok()) << resolved.error().message();
        const ResolvedTarget& r = resolved.value();
        // A missing profile compares as an empty serial, which is how the cases mark "no profile".
        EXPECT_EQ(r.profile ? r.profile->SerialNumber : "", c.serial);
        EXPECT_EQ(r.profileNotFound, c.notFound);
        EXPECT_EQ(getConnString(r.config), c.where);
        // Every branch, stored profile or typed text, yields the 3000 timeout and no logger.
        EXPECT_EQ(r.config.Timeout, 3000);
        EXPECT_FALSE(r.config.logger);
    }
    // A typed target with a port outside 1-65535 is refused, naming it.
    const auto refused = resolveTarget("127.0.0.1:85136");
    // 85136 is above 65535, so the text is refused instead of resolved.
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message().find("127.0.0.1:85136"), std::string::npos) << refused.error().message();
}

class AfterConnect : public ::testing::Test {
protected:
    void SetUp() override {
        // start returns falsy on success; the register must be listening before connectDevice
        // dials it.
        ASSERT_FALSE(loopback_.start());
        auto connected = connectDevice(loopback_.config());
        ASSERT_TRUE(connected.ok()) << connected.error().message();
        device_ = connected.value();
        steps_.log = log_.logger();
        // Profiles are collected in memory instead of the store, so these tests need no profile
        // folder.
        steps_.saveProfile = [this](const ConnectionProfile& p) { saved_.push_back(p); };
        // Counts restart notices so tests can check that one is raised once, or not at all.
        steps_.restartFound = [this] { ++restartsHeard_; };
    }
    // A failed read counts as the flag being unset.
    bool powerFlagOnDevice() { return device_->GetPowerFlag().valueOr(false); }

    testsupport::LoopbackRegister loopback_;
    // Alias to the loopback's simulated register, used to script unsent documents, failures and
    // power loss.
    sim::SimRegister& register_ = loopback_.reg;
    std::shared_ptr<driver::OrvekDriver> device_;
    testsupport::LogCapture log_;
    AfterConnectSteps steps_;
    std::vector<ConnectionProfile> saved_;
    int restartsHeard_ = 0;
};

TEST_F(AfterConnect, IdentifiesSavesTheProfileAndMarksThePowerNormal) {
    // These two documents should come back as id.unsent.
    register_.addUnsentDocuments(2);
    // Setting 0 then 1 leaves the flag as an earlier connect would, so afterConnect must see no
    // restart and restartFound must not fire.
    ASSERT_FALSE(device_->SetPowerFlag(0));
    ASSERT_FALSE(device_->SetPowerFlag(1));  // set by the connect before: no restart since
    const driver::Config config = loopback_.config();

    const DeviceIdentity id = afterConnect(*device_, config, steps_);
    EXPECT_EQ(id.model, "Orvek-01Ф");
    EXPECT_EQ(id.serial, "0493001234");
    EXPECT_EQ(id.firmware, "3.2.17");
    EXPECT_EQ(id.unsent, 2);
    // Exactly the connect notice and the identity line; no restart warning since the flag was
    // found set.
    EXPECT_EQ(log_.lines(), (std::vector<std::string>{"[SYSTEM] Подключение установлено. Чтение информации...",
                                                      "[INFO] Orvek-01Ф, SN: 0493001234, FW: 3.2.17"}));
    ASSERT_EQ(saved_.size(), 1u);
    const ConnectionProfile& p = saved_[0];
    // The saved profile shows "SN<serial> - <connection string> - v<firmware>".
    EXPECT_EQ(p.DisplayString(), "SN0493001234 - " + getConnString(config) + " - v3.2.17");
    EXPECT_EQ(p.ModelName, "Orvek-01Ф");
    // LastUsed must be stamped with a real time, not left at the epoch.
    EXPECT_GT(p.LastUsed.time_since_epoch().count(), 0);
    EXPECT_TRUE(powerFlagOnDevice());
    EXPECT_EQ(restartsHeard_, 0);
}

// A register that lost power while nobody was connected: the connect sees
// the flag at 0 before setting it, says so once, and the next connect finds
// the flag it set.
TEST_F(AfterConnect, ARestartBeforeConnectingIsReadBeforeTheFlagIsSet) {
    ASSERT_FALSE(device_->SetPowerFlag(1));
    // Simulated power loss clears the flag set just before, as a restart while disconnected would.
    register_.powerLoss();
    // The command count so far lets the order check below look only at what afterConnect sent.
    const size_t before = loopback_.commands().size();

    (void)afterConnect(*device_, loopback_.config(), steps_);
    EXPECT_EQ(log_.lines(), (std::vector<std::string>{"[SYSTEM] Подключение установлено. Чтение информации...",
                                                      "[INFO] Orvek-01Ф, SN: 0493001234, FW: 3.2.17",
                                                      "[WARN] ККТ перезагружалась с момента прошлой проверки"}));
    EXPECT_EQ(restartsHeard_, 1);
    EXPECT_TRUE(powerFlagOnDevice());
    // Read first, then set.
    const auto sent = loopback_.commandsSince(before);
    // The search for the SET starts at the GET, so a SET sent before the read would not be found.
    const auto read = std::find(sent.begin(), sent.end(), "<GET POWER='?'/>");
    ASSERT_NE(read, sent.end());
    EXPECT_NE(std::find(read, sent.end(), "<SET POWER='1'/>"), sent.end());

    (void)afterConnect(*device_, loopback_.config(), steps_);
    // Three lines from the first call plus two from this one make five; the flag set by the first
    // call means no second warning.
    EXPECT_EQ(log_.lines().size(), 5u);  // the two lines of a connect, no restart
    EXPECT_EQ(restartsHeard_, 1);
}

TEST_F(AfterConnect, FailedQueriesLeaveBlanksAndTheStepsGoOn) {
    register_.addUnsentDocuments(2);
    // Each command starting with the given text fails once, so every query and the flag write fail
    // a single time.
    register_.failCommands("<GET DEV", 1);
    register_.failCommands("<GET INFO", 1);
    register_.failCommands("<GET POWER", 1);  // a restart it would have shown: not read, not told
    register_.failCommands("<SET POWER", 1);

    const DeviceIdentity id = afterConnect(*device_, loopback_.config(), steps_);
    // Failed queries leave the model blank and the unsent count at zero, while the serial still
    // arrives.
    EXPECT_EQ(id.model, "");
    EXPECT_EQ(id.serial, "0493001234");
    EXPECT_EQ(id.unsent, 0);
    const auto lines = log_.lines();
    // Connect notice, identity line with an empty model, and a warning about the failed flag write
    // instead of any restart warning.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "[INFO] , SN: 0493001234, FW: 3.2.17");
    // rfind(..., 0) == 0 tests for a prefix; the rest of the line is the driver's error text.
    EXPECT_EQ(lines[2].rfind("[WARN] Не удалось установить флаг питания: ", 0), 0u) << lines[2];
    // The profile is saved even though queries failed.
    EXPECT_EQ(saved_.size(), 1u);
    EXPECT_EQ(restartsHeard_, 0);
}

TEST(ConnectDevice, RefusedConnectionIsTheLinksError) {
    // A port with nothing listening makes the TCP connect be refused.
    auto connected = connectDevice(testsupport::loopbackConfig(testsupport::closedLoopbackPort()));
    ASSERT_FALSE(connected.ok());
    // The error must start with the TCP connection prefix, followed by the link's own message.
    EXPECT_EQ(connected.error().message().rfind("ошибка подключения TCP: ", 0), 0u) << connected.error().message();
}

}  // namespace
}  // namespace ts::app
