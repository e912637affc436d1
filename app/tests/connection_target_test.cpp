/*
 * Tests how a typed target text becomes a connection. parseConnectionString trims the text and
 * tells a serial port from a TCP address. It takes the number after the colon as baud or port.
 * When no usable number follows, it falls back to 115200 baud or port 8200. A port that is numeric
 * but outside 1..65535 is refused outright. configFromTarget builds the driver config from the
 * parsed target and fails on the same texts.
 */
#include "app/connection_target.h"

#include <gtest/gtest.h>

#include "common/text.h"

namespace ts::app {
namespace {

TEST(ParseConnectionString, TypedTargets) {
    const struct {
        std::string text;
        std::string address;
        // Baud rate for serial targets, TCP port for network ones.
        int number;
        bool isCom;
    } cases[] = {
        {"COM5", "COM5", 115200, true},
        {"COM5:9600", "COM5", 9600, true},
        {"com5", "com5", 115200, true},
        {" /dev/ttyUSB0:57600 ", "/dev/ttyUSB0", 57600, true},
        {"192.168.1.50", "192.168.1.50", 8200, false},
        {"192.168.1.50:5555", "192.168.1.50", 5555, false},
        {"192.168.1.50:+5555", "192.168.1.50", 5555, false},
        {"192.168.1.50:abc", "192.168.1.50", 8200, false},
        {"192.168.1.50:", "192.168.1.50", 8200, false},
        {"192.168.1.50:0", "192.168.1.50", 8200, false},
        {"192.168.1.50:65535", "192.168.1.50", 65535, false},
        {"192.168.1.50:8300:extra", "192.168.1.50", 8300, false},
        {"[::1]:8201", "::1", 8201, false},
        {"[::1]", "::1", 8200, false},
    };
    // Per the cases, an empty, non-numeric or zero port falls back to 8200, while a leading plus
    // is accepted. Text after a second colon is dropped, and brackets are stripped from an IPv6
    // host.
    for (const auto& c : cases) {
        const auto t = parseConnectionString(c.text);
        ASSERT_TRUE(t.ok()) << c.text << ": " << t.error().message();
        EXPECT_EQ(t.value().address, c.address) << c.text;
        EXPECT_EQ(t.value().number, c.number) << c.text;
        EXPECT_EQ(t.value().isCom, c.isCom) << c.text;
    }
}

// A number that is no port is refused, never wrapped into one (85136 would
// otherwise dial 19600, -1 dial 65535).
TEST(ParseConnectionString, PortsOutsideTheRangeAreRefused) {
    // Negative ports are refused like large ones, not read as defaults.
    for (const std::string text : {"127.0.0.1:85136", "127.0.0.1:65536", "127.0.0.1:-1", "127.0.0.1:10000000000",
                                   "127.0.0.1:99999999999999999999", "[::1]:70000", " 10.0.0.1:-8200 "}) {
        const auto t = parseConnectionString(text);
        ASSERT_FALSE(t.ok()) << text;
        EXPECT_EQ(t.error().message(),
                  "неверный порт в адресе " + std::string(trimView(text)) + ": ожидается число от 1 до 65535");
        // The config builder refuses the same texts, so an out-of-range port never reaches the
        // driver settings.
        EXPECT_FALSE(configFromTarget(text).ok()) << text;
    }
}

TEST(ConfigFromTarget, SerialOrTcp) {
    const auto tcp = configFromTarget("10.0.0.7:8300");
    ASSERT_TRUE(tcp.ok());
    EXPECT_EQ(tcp.value().ConnectionType, driver::kConnectionTcp);
    EXPECT_EQ(tcp.value().IPAddress, "10.0.0.7");
    EXPECT_EQ(tcp.value().TCPPort, 8300);
    EXPECT_EQ(tcp.value().Timeout, 3000);
    const auto serial = configFromTarget("COM3");
    ASSERT_TRUE(serial.ok());
    // A serial target with no baud is expected to get 115200.
    EXPECT_EQ(serial.value().ConnectionType, driver::kConnectionSerial);
    EXPECT_EQ(serial.value().ComName, "COM3");
    EXPECT_EQ(serial.value().BaudRate, 115200);
}

}  // namespace
}  // namespace ts::app
