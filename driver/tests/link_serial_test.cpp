#include <gtest/gtest.h>

#include <thread>

#include "driver/device_link.h"
#include "driver/serial_frame.h"
#include "testsupport/log_capture.h"
#include "testsupport/raw_pty.h"
#include "testsupport/serial_device.h"

using namespace ts::driver;
using ts::testsupport::LogCapture;
using ts::testsupport::RawPty;
using ts::testsupport::serialConfig;
using ts::testsupport::SerialLinkDevice;

namespace {

std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

std::string okAnswer(const std::string& cmd) {
    if (cmd == "<GET DEV='?'/>") return "<ANS DEV='Orvek-01Ф'/>";
    return "<OK/>";
}

}  // namespace

TEST(SerialLink, WritesTheFrameAndReadsBareAnswers) {
    RawPty pty;
    ASSERT_TRUE(pty.ok());
    DeviceLink link(serialConfig(pty.slavePath()));
    ASSERT_FALSE(link.Connect());

    std::thread device([&] {
        const std::string frame = pty.readBytes(11, std::chrono::seconds(5));
        EXPECT_EQ(frame, std::string("\x02\x06\x00<CUT/>\x03\x68", 11));
        // Noise before the answer is dropped; the check byte is not part of it.
        pty.write(std::string("\xFF\x00", 2) + "<OK/>\x03\x55");
    });
    auto answer = link.sendCommand("<CUT/>");
    device.join();
    ASSERT_TRUE(answer.ok()) << answer.error().message();
    EXPECT_EQ(text(answer.value()), "<OK/>");
}

TEST(SerialLink, BothAnswerFormsDecode) {
    for (bool framed : {false, true}) {
        SerialLinkDevice device(okAnswer);
        device.faults.setChunked(3);  // arrives in dribbles
        ASSERT_FALSE(device.start(framed));
        DeviceLink link(device.config());
        auto answer = link.sendCommand("<GET DEV='?'/>");
        ASSERT_TRUE(answer.ok()) << answer.error().message();
        EXPECT_EQ(text(answer.value()), "<ANS DEV='Orvek-01\xD4'/>") << (framed ? "framed" : "bare");
        EXPECT_EQ(device.server.badFrames(), 0);
    }
}

TEST(SerialLink, FailedAttemptIsRetriedOnceAfterReopening) {
    SerialLinkDevice device(okAnswer);
    ASSERT_FALSE(device.start());
    LogCapture log;
    Config config = device.config();
    config.logger = log.logger();
    DeviceLink link(config);

    // One refusal: the second attempt succeeds.
    device.faults.failNext(1, {"99", "", "", ""});
    auto answer = link.sendCommand("<GET DEV='?'/>");
    ASSERT_TRUE(answer.ok()) << answer.error().message();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               ">> TX: <GET DEV='?'/>",
                               "<< RX (ERR): <ERROR No='99'/>",
                               "COM Error (Ошибка ККТ #99: Неверный формат команды или неизвестная команда). Retrying...",
                               ">> TX: <GET DEV='?'/>",
                               "<< RX: <ANS DEV='Orvek-01Ф'/>",
                           }));

}

TEST(SerialLink, RefusedCommandIsSentTwice) {
    SerialLinkDevice device([](const std::string&) { return std::string("<ERROR No='21'/>"); });
    ASSERT_FALSE(device.start());
    DeviceLink link(device.config());
    auto refused = link.sendCommand("<Do SHIFT='CLOSE'/>");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(), "Ошибка ККТ #21: ошибка ФН: смена закрыта");
    EXPECT_EQ(device.commands(), (std::vector<std::string>{"<Do SHIFT='CLOSE'/>", "<Do SHIFT='CLOSE'/>"}));
}

TEST(SerialLink, SilentDeviceGivesUpAfterTheOverallLimit) {
    SerialLinkDevice device(okAnswer);
    ASSERT_FALSE(device.start());
    LogCapture log;
    Config config = device.config(100);
    config.logger = log.logger();
    DeviceLink link(config);

    device.faults.silenceNext(2);
    auto answer = link.sendCommand("<GET DEV='?'/>");
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().message(), "нет ответа от ККТ: превышено время ожидания (500 мс)");
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "COM Error (нет ответа от ККТ: превышено время ожидания (500 мс)). Retrying...");

    // The link is usable again once the device speaks.
    auto next = link.sendCommand("<GET DEV='?'/>");
    ASSERT_TRUE(next.ok()) << next.error().message();
}

TEST(SerialLink, OpenFailureAndRetryWithoutAPort) {
    LogCapture log;
    Config config = serialConfig("/dev/tallyscope-no-such-port");
    config.logger = log.logger();
    DeviceLink link(config);
    const ts::Error err = link.Connect();
    ASSERT_TRUE(err);
    EXPECT_EQ(err.message().rfind("ошибка открытия COM-порта: ", 0), 0u) << err.message();

    // Both attempts fail to open: no traffic, no retry line, the open error.
    auto answer = link.sendCommand("<CUT/>");
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().message().rfind("ошибка открытия COM-порта: ", 0), 0u);
    EXPECT_TRUE(log.lines().empty());
}

TEST(SerialLink, DisconnectThenCommandReopens) {
    SerialLinkDevice device(okAnswer);
    ASSERT_FALSE(device.start());
    DeviceLink link(device.config());
    ASSERT_FALSE(link.Connect());
    ASSERT_FALSE(link.Disconnect());
    ASSERT_TRUE(link.sendCommand("<CUT/>").ok());
    EXPECT_EQ(device.commands(), (std::vector<std::string>{"<CUT/>"}));
}
