// Which neighbours the search wakes up for each interface address.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/discovery/interface_addresses.h"

namespace ts::app {
namespace {

// Packs four octets into one integer, first octet highest, e.g. ip(10,1,2,77) = 0x0A01024D.
constexpr uint32_t ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a << 24 | b << 16 | c << 8 | d; }

// An IPv4 address on eth0 whose mask is derived from the prefix, e.g. 28 gives 0xFFFFFFF0.
InterfaceAddress v4(uint32_t address, int prefix) {
    InterfaceAddress a;
    a.interfaceName = "eth0";
    a.ipv4 = address;
    a.prefixLength = prefix;
    // Prefix 0 is set apart because shifting a 32-bit value by 32 is undefined.
    a.maskV4 = prefix == 0 ? 0 : ~0u << (32 - prefix);
    return a;
}

TEST(ProbeTargetsTest, NarrowNetworkProbesWholeSlash24ExceptOwnAddress) {
    const auto targets = probeTargets(v4(ip(10, 1, 2, 77), 28));
    ASSERT_EQ(targets.size(), 253u);
    EXPECT_EQ(targets.front(), ip(10, 1, 2, 1));
    EXPECT_EQ(targets.back(), ip(10, 1, 2, 254));
    EXPECT_EQ(std::count(targets.begin(), targets.end(), ip(10, 1, 2, 77)), 0);
    EXPECT_EQ(std::count(targets.begin(), targets.end(), ip(10, 1, 2, 0)), 0);
    EXPECT_EQ(std::count(targets.begin(), targets.end(), ip(10, 1, 2, 255)), 0);
}

// No probes go to networks wider than /24, loopback addresses or interfaces, or entries without
// IPv4. A mask with non-contiguous ones also gets none; it is built here with prefix 0 and then
// overwritten.
TEST(ProbeTargetsTest, AddressesThatGetNoProbes) {
    InterfaceAddress loopbackInterface = v4(ip(10, 0, 0, 1), 32);
    loopbackInterface.loopback = true;
    InterfaceAddress plainV6;
    plainV6.prefixLength = 64;
    InterfaceAddress nonContiguous = v4(ip(10, 1, 2, 3), 0);
    nonContiguous.maskV4 = 0xFFFF00FF;
    const struct {
        const char* what;
        InterfaceAddress address;
    } cases[] = {
        {"/16 network", v4(ip(172, 16, 5, 9), 16)},
        {"/23 network", v4(ip(192, 168, 4, 9), 23)},
        {"loopback address", v4(ip(127, 0, 0, 1), 8)},
        {"loopback address with a long prefix", v4(ip(127, 0, 0, 1), 32)},
        {"address on the loopback interface", loopbackInterface},
        {"plain IPv6", plainV6},
        {"mask with non-contiguous ones", nonContiguous},
    };
    for (const auto& c : cases) EXPECT_TRUE(probeTargets(c.address).empty()) << c.what;
}

TEST(ProbeTargetsTest, MaskPrefixLength) {
    const struct {
        std::vector<uint8_t> mask;
        int prefix;
    } cases[] = {
        {{255, 255, 255, 0}, 24}, {{255, 255, 255, 240}, 28}, {{255, 255, 0, 0}, 16},
        {{255, 255, 255, 255}, 32}, {{0, 0, 0, 0}, 0}, {{255, 0, 255, 0}, 0}, {{255, 255, 255, 1}, 0},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, 120},
    };
    for (const auto& c : cases) EXPECT_EQ(maskPrefixLength(c.mask.data(), c.mask.size()), c.prefix);
}

}  // namespace
}  // namespace ts::app
