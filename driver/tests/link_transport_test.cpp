// The link over each transport: what every transport must give the link
// alike, and where they differ (a second attempt only on the serial port; its
// own test is in link_serial_test.cpp).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/device_link.h"
#include "testsupport/log_capture.h"
#include "testsupport/loopback_config.h"
#include "testsupport/loopback_register.h"
#include "testsupport/raw_tcp_peer.h"
#include "testsupport/serial_device.h"

using namespace ts::driver;
using ts::testsupport::LogCapture;
using ts::testsupport::loopbackConfig;
using ts::testsupport::LoopbackRegister;
using ts::testsupport::SerialLinkDevice;

// Nothing to dial, or a connection type the program does not know: the
// command never leaves, and it is not tried again, neither a query nor a
// fiscal command. The traffic log shows the one attempt and no retry line.
TEST(Link, CommandThatNeverLeftIsTriedOnceOffTheSerialPort) {
    struct Case {
        const char* name;
        std::function<Config()> config;
        std::string message;  // empty: any message
    };
    const Case cases[] = {
        {"TCP, nothing listens", [] { return loopbackConfig(ts::testsupport::closedLoopbackPort(), 500); }, ""},
        {"unknown connection type",
         [] {
             Config config;
             config.ConnectionType = 1;
             return config;
         },
         "неизвестный тип подключения: 1"},
    };
    for (const Case& c : cases) {
        for (const char* command : {"<CUT/>", "<Do SHIFT='OPEN'/>"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + command);
            LogCapture log;
            Config config = c.config();
            config.logger = log.logger();
            DeviceLink link(config);
            auto answer = link.sendCommand(command);
            ASSERT_FALSE(answer.ok());
            EXPECT_TRUE(answer.error().is(ts::kErrorNotSent)) << answer.error().message();
            EXPECT_FALSE(commandMayHaveRun(answer.error()));
            if (!c.message.empty()) {
                EXPECT_EQ(answer.error().message(), c.message);
            }
            EXPECT_EQ(log.lines(), std::vector<std::string>{std::string(">> TX: ") + command});
        }
    }
}

// Disconnect leaves either link usable: the serial port is opened again by
// the next command, a TCP command dials its own connection as before.
TEST(Link, UsableAgainAfterDisconnect) {
    struct Device {
        std::function<Config()> config;
        std::function<std::vector<std::string>()> commands;
    };
    SerialLinkDevice serial([](const std::string&) { return std::string("<ANS DEV='Orvek-01'/>"); });
    ASSERT_FALSE(serial.start());
    LoopbackRegister tcp;
    ASSERT_FALSE(tcp.start());
    const std::pair<const char*, Device> devices[] = {
        {"serial", {[&] { return serial.config(); }, [&] { return serial.commands(); }}},
        {"TCP", {[&] { return tcp.config(); }, [&] { return tcp.commands(); }}},
    };
    for (const auto& [name, device] : devices) {
        SCOPED_TRACE(name);
        DeviceLink link(device.config());
        ASSERT_FALSE(link.Connect());
        ASSERT_TRUE(link.sendCommand("<GET DEV='?'/>").ok());
        EXPECT_FALSE(link.Disconnect());
        EXPECT_FALSE(link.Disconnect());  // twice is harmless
        auto again = link.sendCommand("<GET DEV='?'/>");
        ASSERT_TRUE(again.ok()) << again.error().message();
        EXPECT_EQ(device.commands(), (std::vector<std::string>{"<GET DEV='?'/>", "<GET DEV='?'/>"}));
    }
    tcp.stop();
}
