// Power flag, restarts, the state file, injected faults and the serial link
// of the simulated register.
#include <filesystem>

#include <nlohmann/json.hpp>

#include "register_fixture.h"
#include "sim/command_xml.h"
#include "testsupport/serial_device.h"
#include "testsupport/temp_dir.h"

namespace ts::sim::test {
namespace {

using namespace ts::driver;
using testsupport::fileText;
using testsupport::TempDir;

using RegisterLifecycle = RegisterOverTcp;

TEST_F(RegisterLifecycle, RestartAndPowerLossClearThePowerFlag) {
    EXPECT_FALSE(dev->GetPowerFlag().value());  // just switched on
    TS_ASSERT_OK(dev->SetPowerFlag(1));
    EXPECT_TRUE(dev->GetPowerFlag().value());
    // A reboot through the driver clears the flag just set. The second half checks the same for a
    // power loss caused on the register side.
    TS_ASSERT_OK(dev->RebootDevice());
    EXPECT_FALSE(dev->GetPowerFlag().value());

    TS_ASSERT_OK(dev->SetPowerFlag(1));
    // An unsent document is needed here, or the begin read below would be refused because there is
    // nothing for the OFD.
    reg.addUnsentDocuments(1);
    TS_ASSERT_OK(dev->OfdBeginRead().error());
    // powerLoss() is called on the register object itself, not through the driver.
    reg.powerLoss();
    EXPECT_FALSE(dev->GetPowerFlag().value());
    // The read in progress did not survive; a new one can begin.
    TS_ASSERT_OK(dev->OfdBeginRead().error());
}

TEST_F(RegisterLifecycle, InjectedErrorsHitOnlyTheCommandsNamed) {
    // Commands matching "<GET DEV" now answer error 3. The test expects GetModel to be hit and
    // GetVersion to pass untouched.
    reg.failCommands("<GET DEV", 3);
    // The driver's message is the device error prefix for code 3, followed by the register's own
    // text for that code.
    EXPECT_EQ(dev->GetModel().error().message(), deviceError(3) + " операция не задана");
    EXPECT_TRUE(dev->GetVersion().ok());
    reg.clearFaults();
    EXPECT_TRUE(dev->GetModel().ok());
}

TEST(RegisterStateFile, RegisterRemembersAcrossRestarts) {
    TempDir dir;
    RegisterOptions options;
    options.statePath = dir.file("state.json");
    const LanSettings lan{"10.9.8.7", 8300, "255.255.255.0", "10.9.8.1", "10.9.8.1"};
    std::string fpNumber;
    {
        testsupport::LoopbackRegister loopback(options);
        TS_ASSERT_OK(loopback.reg.restore());  // no file yet: factory state
        ASSERT_FALSE(loopback.start());
        OrvekDriver dev(loopback.config(10000));
        TS_ASSERT_OK(dev.SetLanSettings(lan));
        TS_ASSERT_OK(dev.SetHeaderLine(3, 1, "До свидания", "000001"));
        auto registered = dev.Register(sampleRequest());
        ASSERT_TRUE(registered.ok()) << registered.error().message();
        fpNumber = registered.value().FpNumber;
        TS_ASSERT_OK(dev.OpenShift("Иванов"));
        // The flag is set before the register goes away, so that the check after the restart shows
        // it cleared.
        TS_ASSERT_OK(dev.SetPowerFlag(1));
    }
    // Only the state itself: no temporary file left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    // Parsing with exceptions off yields a discarded value on bad input, so this checks that the
    // saved file is complete JSON.
    EXPECT_FALSE(nlohmann::json::parse(fileText(options.statePath), nullptr, false).is_discarded());

    testsupport::LoopbackRegister loopback(options);
    TS_ASSERT_OK(loopback.reg.restore());
    ASSERT_FALSE(loopback.start());
    OrvekDriver dev(loopback.config(10000));
    // Each kind of state written before the restart is checked after the reload: LAN settings, the
    // header line, the registration number, the open shift, the unsent documents and a stored
    // document.
    EXPECT_EQ(dev.GetLanSettings().value(), lan);
    EXPECT_EQ(dev.GetHeader(3).value()[1], (ClicheLineData{"До свидания", "000001"}));
    EXPECT_EQ(dev.GetRegistrationData().value().FpNumber, fpNumber);
    EXPECT_EQ(dev.GetShiftStatus().value().State, "1");
    // Two unsent documents come back from the file, since nothing was sent to the OFD before the
    // restart.
    EXPECT_EQ(dev.GetOfdExchangeStatus().value().Count, 2);
    EXPECT_FALSE(dev.GetPowerFlag().value());  // it has been off
    // Document 2 is read from the FN after the reload, and its XML must still hold a date and
    // time.
    auto xml = dev.GetDocumentXMLFromFN(2);
    ASSERT_TRUE(xml.ok()) << xml.error().message();
    EXPECT_TRUE(ExtractDocDateTime(xml.value()).ok());
}

TEST(RegisterStateFile, TextThatIsNotUtf8IsSavedAndReadBack) {
    TempDir dir;
    RegisterOptions options;
    options.statePath = dir.file("state.json");
    {
        SimRegister reg(options);
        // A lone surrogate: the parser decodes it to bytes that are not UTF-8.
        EXPECT_EQ(reg.handle("<SET CASHIER='A&#xD800;B' INN=''/>"), kOkAnswer);
    }
    SimRegister reg(options);
    TS_ASSERT_OK(reg.restore());
    // The bytes that are not UTF-8 must read back as U+FFFD after the A. On failure the stored
    // file text is printed.
    EXPECT_NE(reg.handle("<GET CASHIER='?'/>").find("A\uFFFD"), std::string::npos) << testsupport::fileText(options.statePath);
}

TEST(RegisterStateFile, UnreadableStateIsRefusedAndKept) {
    TempDir dir;
    RegisterOptions options;
    options.statePath = dir.file("state.json");
    testsupport::writeFileText(options.statePath, "{ not json");
    SimRegister reg(options);
    // restore() returns an error for text that is not JSON, and the file is left byte for byte as
    // it was rather than replaced.
    EXPECT_TRUE(reg.restore());
    EXPECT_EQ(fileText(options.statePath), "{ not json");
}

// The same register is served over a pseudo-terminal instead of TCP, with the driver framing its
// commands for a serial line.
TEST(RegisterOverPty, AnswersOverTheSerialLink) {
    SimRegister reg;
    testsupport::SerialLinkDevice serial(reg);
    ASSERT_FALSE(serial.start());
    OrvekDriver dev(serial.config(2000));
    TS_ASSERT_OK(dev.Connect());
    auto info = dev.GetFiscalInfo();
    ASSERT_TRUE(info.ok()) << info.error().message();
    EXPECT_EQ(info.value().ModelName, Identity{}.model);
    auto registered = dev.Register(sampleRequest());
    ASSERT_TRUE(registered.ok()) << registered.error().message();
    EXPECT_EQ(dev.GetRegistrationData().value().OrgName, sampleRequest().OrgName);
    // A frame whose text is not well-formed reaches the register and is refused.
    auto malformed = dev.sendCommand("<GET DEV='?'");
    // rfind at position 0 is a starts-with check: the message must begin with device error 99.
    EXPECT_EQ(malformed.error().message().rfind(deviceError(99), 0), 0u) << malformed.error().message();
    TS_ASSERT_OK(dev.Disconnect());
}

}  // namespace
}  // namespace ts::sim::test
