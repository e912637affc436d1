// A restart of the simulated register: silent for its downtime, then back
// with everything it was told, on the address it listened on before.
#include <thread>

#include "register_fixture.h"

namespace ts::sim::test {
namespace {

using namespace std::chrono_literals;

RegisterOptions withDowntime(std::chrono::milliseconds downtime) {
    RegisterOptions options;
    options.rebootDowntime = downtime;
    return options;
}

class RegisterRestart : public RegisterOverTcp {
protected:
    RegisterRestart() : RegisterOverTcp(withDowntime(1500ms)) {}
};

TEST_F(RegisterRestart, SilentForItsDowntimeThenBackWithTheSettingsWritten) {
    const driver::LanSettings lan{"10.0.0.7", 8201, "255.255.0.0", "10.0.0.1", "10.0.0.254"};
    TS_ASSERT_OK(dev->SetLanSettings(lan));
    TS_ASSERT_OK(dev->SetPowerFlag(1));
    TS_ASSERT_OK(dev->RebootDevice());

    const auto down = dev->GetLanSettings();
    EXPECT_FALSE(down.ok()) << "answered while restarting";
    EXPECT_EQ(reg.handle("<GET LAN='?'/>"), "") << "no answer at all";

    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    Result<bool> power = dev->GetPowerFlag();
    while (!power.ok() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(100ms);
        power = dev->GetPowerFlag();
    }
    ASSERT_TRUE(power.ok()) << power.error().message();
    EXPECT_FALSE(power.value());
    EXPECT_EQ(dev->GetLanSettings().value(), lan);
}

}  // namespace
}  // namespace ts::sim::test
