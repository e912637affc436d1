#include <gtest/gtest.h>

#include "app/connection/host_port.h"

namespace ts::app {
namespace {

TEST(SplitHostPort, Cases) {
    const struct {
        std::string text, host;
        int64_t port;
    } cases[] = {
        {"", "", 0},
        {"ofd.ru", "ofd.ru", 0},
        {"host:8080", "host", 8080},
        {"host:", "host", 0},
        {"host:abc", "host", 0},
        {":21", "", 21},
        {"::1", "::1", 0},            // two colons outside brackets: not split
        {"fe80::1:80", "fe80::1:80", 0},
        {"[::1]:21", "::1", 21},
        {"[::1]", "[::1]", 0},        // no port after the brackets
        {"[a]b:1", "[a]b:1", 0},
        {"a]:1", "a]:1", 0},
        {"host:0", "host", 0},
        {"host:+21", "host", 21},
        {"[::1]:65535", "::1", 65535},
    };
    for (const auto& c : cases) {
        const auto r = splitHostPort(c.text);
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error().message();
        EXPECT_EQ(r.value().host, c.host) << c.text;
        EXPECT_EQ(r.value().port, c.port) << c.text;
    }
}

// A number that is no port is refused, never kept to be cut to 16 bits later.
TEST(SplitHostPort, PortsOutsideTheRangeAreRefused) {
    for (const std::string text : {"10.0.0.1:-5", "ofd.ru:65536", "ofd.ru:85136", "[::1]:10000000000",
                                   "h:99999999999999999999"}) {
        const auto r = splitHostPort(text);
        ASSERT_FALSE(r.ok()) << text;
        EXPECT_EQ(r.error().message(), "неверный порт в адресе " + text + ": ожидается число от 0 до 65535");
    }
}

}  // namespace
}  // namespace ts::app
