// Many simulated registers in one process: consecutive ports, an identity
// and an FN of their own, one state file each.
#include "sim/register_fleet.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "driver/orvek_driver.h"
#include "testsupport/loopback_config.h"
#include "testsupport/temp_dir.h"

namespace ts::sim::test {
namespace {

// Register i of the fleet listens on firstPort() + i and reports identities counted on from the
// first: serials 0493001234 to 0493001236, with the FN serial and the MAC each one higher per
// register.
TEST(RegisterFleet, ConsecutivePortsEachWithItsOwnRegisterAndStateFile) {
    testsupport::TempDir dir;
    const std::string states = dir.file("states");  // made by restore()
    {
        RegisterFleet fleet(3, RegisterOptions{}, states);
        ASSERT_FALSE(fleet.restore());
        // Port 0 leaves the choice of port to the system; firstPort() then gives the base that the
        // loop adds i to.
        ASSERT_FALSE(fleet.start("127.0.0.1", 0));
        ASSERT_FALSE(fleet.at(2).reg.fiscalize());
        // Only register 2 is fiscalized and flagged, which tells it apart below: its flags 0x9
        // come back as the text "9" and its phase as "3", while the others give "0" and "1".
        fleet.at(2).reg.setFnFlags(0x9);
        const char* serials[] = {"0493001234", "0493001235", "0493001236"};
        const char* fnSerials[] = {"7281440500123456", "7281440500123457", "7281440500123458"};
        const char* macs[] = {"00-22-00-4A-1B-2C", "00-22-00-4A-1B-2D", "00-22-00-4A-1B-2E"};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            driver::OrvekDriver device(testsupport::loopbackConfig(fleet.firstPort() + i));
            const auto version = device.GetVersion();
            ASSERT_TRUE(version.ok()) << version.error().message();
            EXPECT_EQ(version.value().Serial, serials[i]);
            EXPECT_EQ(version.value().Mac, macs[i]);
            const auto fn = device.GetFnStatus();
            ASSERT_TRUE(fn.ok());
            EXPECT_EQ(fn.value().Serial, fnSerials[i]);
            EXPECT_EQ(fn.value().Flag, i == 2 ? "9" : "0");
            EXPECT_EQ(fn.value().Phase, i == 2 ? "3" : "1");
        }
    }
    // The registered one comes back registered, from its own file.
    RegisterFleet again(3, RegisterOptions{}, states);
    // A second fleet on the same directory reloads each register from the file named after its
    // serial, as the checks below show for register 2.
    ASSERT_FALSE(again.restore());
    EXPECT_TRUE(std::filesystem::exists(states + "/0493001236.json"));
    EXPECT_EQ(again.at(2).reg.state().fn.phase, kPhaseFiscal);
    EXPECT_EQ(again.at(2).reg.state().fn.flags, 0x9u);
    EXPECT_EQ(again.at(0).reg.state().fn.phase, kPhaseReady);
}

TEST(RegisterFleet, SerialNumbersCountOnKeepingTheirWidth) {
    // A numeric serial is counted on and padded back to its width: 493001234 + 999 = 493002233
    // keeps the leading zero, while 99 + 1 grows to three digits. A serial with a non-digit, SN-7,
    // is expected back unchanged.
    EXPECT_EQ(countedSerial("0493001234", 0), "0493001234");
    EXPECT_EQ(countedSerial("0493001234", 999), "0493002233");
    EXPECT_EQ(countedSerial("0999", 1), "1000");
    EXPECT_EQ(countedSerial("99", 1), "100");
    EXPECT_EQ(countedSerial("SN-7", 3), "SN-7");
}

}  // namespace
}  // namespace ts::sim::test
