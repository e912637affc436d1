#include "common/ipv4_text.h"

#include <gtest/gtest.h>

namespace ts {
namespace {

// The forms the Windows socket library would also take are refused here,
// so an address means the same on both systems.
TEST(ParseIpv4, Cases) {
    const struct {
        const char* text;
        std::optional<uint32_t> address;
    } cases[] = {
        {"127.0.0.1", 0x7F000001},
        {"192.168.1.50", 0xC0A80132},
        {"0.0.0.0", 0},
        {"255.255.255.255", 0xFFFFFFFF},
        {"1.2.3", std::nullopt},
        {"10.1", std::nullopt},
        {"16909060", std::nullopt},
        {"300.1.1.1", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"01.2.3.4", std::nullopt},
        {"1.2.3.0004", std::nullopt},
        {"1..3.4", std::nullopt},
        {"1.2.3.4 ", std::nullopt},
        {" 1.2.3.4", std::nullopt},
        {"0x7f.0.0.1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseIpv4(c.text), c.address) << c.text;
}

}  // namespace
}  // namespace ts
