// The link over each transport: what every transport must give the link
// alike, and where they differ (a second attempt only on the serial port; its
// own test is in link_serial_test.cpp).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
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

// A register's refusal may be a frame a noisy line garbled: over the serial
// port a command that is safe to repeat goes once more, after the retry line,
// and the second answer is the one the program gets. A command that is not
// safe to repeat goes once (typed by hand in any letter case too), and over
// TCP, which garbles nothing, every command goes once.
TEST(Link, RefusedCommandIsRetriedOnlyOnTheSerialPortAndOnlyIfSafe) {
    struct Case {
        const char* name;
        std::string command;
        int refusals;    // the register refuses the first ones, with errors #51, #52, …
        int serialSent;  // how many times it goes over the serial port (TCP: once)
    };
    const Case cases[] = {
        {"query refused once", "<GET VER='?'/>", 1, 2},
        {"query refused twice", "<GET VER='?'/>", 2, 2},
        {"setting refused once", "<SET CASHIER='Иванов' INN=''/>", 1, 2},
        {"fiscal command refused", "<Do SHIFT='OPEN'/>", 1, 1},
        {"fiscal command typed by hand", "<do shift=\"open\"/>", 1, 1},
        {"the OFD's receipt refused", "<DO OFD='LOAD' LENGTH='1'>00</DO>", 1, 1},
    };
    for (const Case& c : cases) {
        for (const bool serial : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (serial ? ", serial" : ", TCP"));
            int received = 0;
            const auto answer = [&](const std::string&) {
                ++received;
                return received <= c.refusals ? "<ERROR No='5" + std::to_string(received) + "'/>" : "<ANS/>";
            };
            SerialLinkDevice port(answer);
            LoopbackRegister tcp;
            tcp.setTwist([&](const std::string& command, const LoopbackRegister::Execute&) { return answer(command); });
            ASSERT_FALSE(serial ? port.start() : tcp.start());
            LogCapture log;
            Config config = serial ? port.config(1000) : tcp.config(1000);
            config.logger = log.logger();
            DeviceLink link(config);

            auto result = link.sendCommand(c.command);
            const int sent = serial ? c.serialSent : 1;
            EXPECT_EQ(serial ? port.commands() : tcp.commands(), std::vector<std::string>(sent, c.command));
            // After the first refusal, the retry line with its error's text.
            const std::vector<std::string> lines = log.lines();
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines[1], "<< RX (ERR): <ERROR No='51'/>");
            const std::regex retryLine("^Ошибка COM-порта \\(Ошибка ККТ #51: .*\\)\\. Повтор\\.\\.\\.$");
            EXPECT_EQ(lines.size() > 2 && std::regex_match(lines[2], retryLine), sent == 2)
                << ::testing::PrintToString(lines);
            EXPECT_EQ(lines.size(), sent == 2 ? 5u : 2u) << ::testing::PrintToString(lines);
            if (sent > c.refusals) {
                ASSERT_TRUE(result.ok()) << result.error().message();
                EXPECT_EQ(std::string(result.value().begin(), result.value().end()), "<ANS/>");
            } else {
                ASSERT_FALSE(result.ok());
                // The last refusal is the one the program is told.
                EXPECT_EQ(result.error().message().rfind("Ошибка ККТ #5" + std::to_string(sent) + ":", 0), 0u)
                    << result.error().message();
                EXPECT_FALSE(commandMayHaveRun(result.error()));
            }
        }
    }
}
