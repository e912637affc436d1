/*
 * Tests parseConnectionString, which splits typed target text into an address, a number that is a
 * baud rate for serial ports and a TCP port otherwise, and a serial-or-TCP flag. The refusal tests
 * compare exact error messages and also require configFromTarget to refuse the same text, so a
 * config is never built from text the parser rejects. The defaults shown are TCP port 8200, baud
 * 115200 and timeout 3000. isAddressOrHostName and checkDialledAddress decide whether an address
 * can be dialled at all.
 */
#include "app/connection/connection_target.h"

#include <gtest/gtest.h>

#include "common/text.h"

namespace ts::app {
namespace {

// number is the baud rate when isCom is true and the port otherwise.
TEST(ParseConnectionString, TypedTargets) {
    const struct {
        std::string text;
        std::string address;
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
        {"192.168.1.50:65535", "192.168.1.50", 65535, false},
        {"192.168.1.50:1", "192.168.1.50", 1, false},
        {"kassa-3.local:8201", "kassa-3.local", 8201, false},
        {"[::1]:8201", "::1", 8201, false},
        {"[::1]", "::1", 8200, false},
    };
    // Surrounding spaces are trimmed, lowercase "com5" still counts as serial and keeps its case,
    // "+5555" reads as 5555, and IPv6 brackets are stripped from the address.
    for (const auto& c : cases) {
        const auto t = parseConnectionString(c.text);
        ASSERT_TRUE(t.ok()) << c.text << ": " << t.error().message();
        EXPECT_EQ(t.value().address, c.address) << c.text;
        EXPECT_EQ(t.value().number, c.number) << c.text;
        EXPECT_EQ(t.value().isCom, c.isCom) << c.text;
    }
}

// What follows ':' is the port as typed, or the target is refused, naming
// it: a typo never dials the default port or another register
// ("127.0.0.1:8460x" once closed the archive of the register on 8200).
TEST(ParseConnectionString, ATargetThatIsNotWhatWasMeantIsRefused) {
    // Suffix shared by every port error below.
    const std::string kPort = ": ожидается число от 1 до 65535";
    const struct {
        std::string text, error;
    } cases[] = {
        {"127.0.0.1:8460x", "неверный порт в адресе 127.0.0.1:8460x" + kPort},
        {"1.2.3.4:", "неверный порт в адресе 1.2.3.4:" + kPort},
        {"1.2.3.4:0", "неверный порт в адресе 1.2.3.4:0" + kPort},
        {"192.168.1.50:abc", "неверный порт в адресе 192.168.1.50:abc" + kPort},
        {"192.168.1.50:8300:extra", "неверный порт в адресе 192.168.1.50:8300:extra" + kPort},
        {"192.168.1.50: 8300", "неверный порт в адресе 192.168.1.50: 8300" + kPort},
        {"[::1]:", "неверный порт в адресе [::1]:" + kPort},
        {"::1", "в адресе ::1 не указан IP-адрес, имя узла или порт ККТ"},
        {":abc", "в адресе :abc не указан IP-адрес, имя узла или порт ККТ"},
        {":8200", "в адресе :8200 не указан IP-адрес, имя узла или порт ККТ"},
        {"[::1]8200", "неверный адрес [::1]8200: ожидается [IPv6-адрес] или [IPv6-адрес]:порт"},
        {"[::1", "неверный адрес [::1: ожидается [IPv6-адрес] или [IPv6-адрес]:порт"},
        {"COM5:abc", "неверная скорость в адресе COM5:abc: ожидается число больше 0"},
        {"COM5:", "неверная скорость в адресе COM5:: ожидается число больше 0"},
        {"COM5:0", "неверная скорость в адресе COM5:0: ожидается число больше 0"},
    };
    // Unbracketed "::1" and text starting with ':' name no host, and a space or a second ':'
    // inside the port refuses it.
    for (const auto& c : cases) {
        const auto t = parseConnectionString(c.text);
        ASSERT_FALSE(t.ok()) << c.text;
        EXPECT_EQ(t.error().message(), c.error);
        // configFromTarget must refuse whatever the parser refuses.
        EXPECT_FALSE(configFromTarget(c.text).ok()) << c.text;
    }
}

// A number that is no port is refused, never wrapped into one (85136 would
// otherwise dial 19600, -1 dial 65535).
TEST(ParseConnectionString, PortsOutsideTheRangeAreRefused) {
    // Values above 65535, negative ones, and a number too large for 64 bits must all be refused
    // rather than wrapped, e.g. 85136 − 65536 = 19600.
    for (const std::string text : {"127.0.0.1:85136", "127.0.0.1:65536", "127.0.0.1:-1", "127.0.0.1:10000000000",
                                   "127.0.0.1:99999999999999999999", "[::1]:70000", " 10.0.0.1:-8200 "}) {
        const auto t = parseConnectionString(text);
        ASSERT_FALSE(t.ok()) << text;
        EXPECT_EQ(t.error().message(),
                  "неверный порт в адресе " + std::string(trimView(text)) + ": ожидается число от 1 до 65535");
        EXPECT_FALSE(configFromTarget(text).ok()) << text;
    }
}

// An address is dialled only when it can be one: a line of a target list
// with a byte-order mark or spaces inside is no host name to look up.
TEST(IsAddressOrHostName, Cases) {
    // UTF-8 byte-order mark bytes, as found at the start of a text file's first line.
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        std::string address;
        bool valid;
    } cases[] = {
        {"127.0.0.1", true},
        {"192.168.1.50", true},
        {"::1", true},
        {"fe80::1", true},
        {"kassa", true},
        {"kassa-3.shop.example", true},
        {"kassa_3.local.", true},
        {"xn--80aaf8ahf.xn--p1ai", true},
        {"", false},
        {bom + "127.0.0.1", false},
        {"127.0.0.1 8200", false},
        {"касса.рф", false},
        {"1.2.3", false},
        {"300.1.1.1", false},
        {"1.2.3.4.5", false},
        {"-kassa", false},
        {"kassa-", false},
        {"kassa..local", false},
        {"fe80::1::2", false},
        {std::string(64, 'a') + ".local", false},
        {"SN0493001234 - 127.0.0.1", false},
    };
    // Dotted numbers must be four parts of at most 255, labels are at most 63 characters and may
    // not start or end with '-', and non-ASCII names are refused while their punycode form passes.
    for (const auto& c : cases) EXPECT_EQ(isAddressOrHostName(c.address), c.valid) << c.address;

    driver::Config config;
    config.ConnectionType = driver::kConnectionTcp;
    config.IPAddress = bom + "10.0.0.1";
    // checkDialledAddress returns a truthy error for an address that cannot be dialled, with the
    // address quoted in «».
    ASSERT_TRUE(checkDialledAddress(config));
    EXPECT_EQ(checkDialledAddress(config).message(),
              "неверный адрес «" + bom + "10.0.0.1»: ожидается IP-адрес или имя узла");
    config.ConnectionType = driver::kConnectionSerial;
    // Serial configs skip the address check.
    EXPECT_FALSE(checkDialledAddress(config)) << "a serial port is no network address";
}

TEST(ConfigFromTarget, SerialOrTcp) {
    const auto tcp = configFromTarget("10.0.0.7:8300");
    ASSERT_TRUE(tcp.ok());
    EXPECT_EQ(tcp.value().ConnectionType, driver::kConnectionTcp);
    EXPECT_EQ(tcp.value().IPAddress, "10.0.0.7");
    EXPECT_EQ(tcp.value().TCPPort, 8300);
    // Typed targets get the 3000 timeout, as resolved ones do.
    EXPECT_EQ(tcp.value().Timeout, 3000);
    const auto serial = configFromTarget("COM3");
    ASSERT_TRUE(serial.ok());
    EXPECT_EQ(serial.value().ConnectionType, driver::kConnectionSerial);
    EXPECT_EQ(serial.value().ComName, "COM3");
    // A serial port with no speed gets 115200.
    EXPECT_EQ(serial.value().BaudRate, 115200);
}

}  // namespace
}  // namespace ts::app
