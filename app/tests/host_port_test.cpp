/*
 * Runs splitHostPort over a table. One colon splits host from port, and '[host]:port' splits at
 * the brackets. An empty or non-numeric port gives 0, while '-5' stays -5. Other text with several
 * colons or stray brackets comes back whole with port 0.
 */
#include <gtest/gtest.h>

#include "app/host_port.h"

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
        {"10.0.0.1:-5", "10.0.0.1", -5},
    };
    for (const auto& c : cases) {
        const HostPort r = splitHostPort(c.text);
        EXPECT_EQ(r.host, c.host) << c.text;
        EXPECT_EQ(r.port, c.port) << c.text;
    }
}

}  // namespace
}  // namespace ts::app
