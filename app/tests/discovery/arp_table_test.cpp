// The ARP listing forms the search reads: Windows' "arp -a" and Linux'
// /proc/net/arp, both recorded from real machines.
#include <gtest/gtest.h>

#include <string>

#include "app/discovery/arp_table.h"
#include "app/discovery/network_scanner.h"

namespace ts::app {
namespace {

// One parseArpListing case. The name labels it in test output, and expected is the exact table the
// listing must yield.
struct ListingCase {
    const char* name;
    std::string listing;
    ArpTable expected;
};

// Two interface blocks with CRLF endings. Rows from both are expected, broadcast and multicast
// ones included, so the parser filters nothing by row type and skips the header lines.
const std::string kWindowsEnglish =
    "\r\n"
    "Interface: 192.168.1.10 --- 0xb\r\n"
    "  Internet Address      Physical Address      Type\r\n"
    "  192.168.1.1           00-11-22-33-44-55     dynamic\r\n"
    "  192.168.1.50          00-22-00-aa-bb-cc     dynamic\r\n"
    "  192.168.1.255         ff-ff-ff-ff-ff-ff     static\r\n"
    "  224.0.0.22            01-00-5e-00-00-16     static\r\n"
    "\r\n"
    "Interface: 10.0.0.5 --- 0x12\r\n"
    "  Internet Address      Physical Address      Type\r\n"
    "  10.0.0.60             00-22-00-AA-BB-CD     dynamic\r\n";

// Localized headings and type words. Rows must still be found, so the parser keys on the address
// and MAC shapes, not on the heading text.
const std::string kWindowsRussian =
    "\r\n"
    "Интерфейс: 192.168.0.101 --- 0x7\r\n"
    "  адрес в Интернете      Физический адрес      Тип\r\n"
    "  192.168.0.1           e4-8d-8c-12-34-56     динамический\r\n"
    "  192.168.0.70          00-22-01-00-00-01     динамический\r\n";

// 70 KiB, over the 64 KiB line limit. In the case that uses it, reading stops at this line and the
// row after it is lost.
std::string longLine() { return std::string(70 * 1024, 'x') + "\n"; }

const ListingCase kListingCases[] = {
    {"WindowsEnglishAllInterfaces", kWindowsEnglish,
     {{"192.168.1.1", "00-11-22-33-44-55"},
      {"192.168.1.50", "00-22-00-aa-bb-cc"},
      {"192.168.1.255", "ff-ff-ff-ff-ff-ff"},
      {"224.0.0.22", "01-00-5e-00-00-16"},
      {"10.0.0.60", "00-22-00-AA-BB-CD"}}},
    {"WindowsRussian", kWindowsRussian,
     {{"192.168.0.1", "e4-8d-8c-12-34-56"}, {"192.168.0.70", "00-22-01-00-00-01"}}},
    {"LinuxLinesColonSeparated", "192.168.1.60 00:22:00:AA:BB:CD\n10.9.8.7\t00:22:00:01:02:03\n",
     {{"192.168.1.60", "00:22:00:AA:BB:CD"}, {"10.9.8.7", "00:22:00:01:02:03"}}},
    {"AddressListedTwiceKeepsLastMac", "10.0.0.1 00-22-00-00-00-01\n10.0.0.1 00-22-00-00-00-02\n",
     {{"10.0.0.1", "00-22-00-00-00-02"}}},
    {"IncompleteMacIgnored", "10.0.0.1 00-22-00-00-00\n10.0.0.2 (incomplete)\n", {}},
    {"LineLongerThan64KiBEndsReading", "10.0.0.1 00-22-00-00-00-01\n" + longLine() + "10.0.0.2 00-22-00-00-00-02\n",
     {{"10.0.0.1", "00-22-00-00-00-01"}}},
    {"NoTrailingNewline", "10.0.0.3 00-22-00-00-00-03", {{"10.0.0.3", "00-22-00-00-00-03"}}},
    {"Empty", "", {}},
    // The pattern is searched, not anchored, as a regular expression search would.
    {"AddressInsideLongerNumber", "1234.5.6.7 00-22-00-00-00-01\n", {{"234.5.6.7", "00-22-00-00-00-01"}}},
    {"LastGroupTooLong", "1.2.3.4567 00-22-00-00-00-01\n", {}},
    {"TextAroundAndMixedSeparators", "host 10.0.0.1\t00:22-00:AA-bb:cc dynamic\n",
     {{"10.0.0.1", "00:22-00:AA-bb:cc"}}},
    {"FirstAddressWithoutMacSkipped", "10.0.0.1 zz 10.0.0.2 00-22-00-00-00-02\n",
     {{"10.0.0.2", "00-22-00-00-00-02"}}},
    {"LongerMacCutToSixPairs", "10.0.0.1 00-22-00-00-00-0123\n", {{"10.0.0.1", "00-22-00-00-00-01"}}},
    {"NoBlankBeforeMac", "10.0.0.1-00-22-00-00-00-01\n", {}},
    // Long runs inside a line under the 64 KiB guard: no deep recursion, no
    // quadratic scan.
    {"LongRunOfBlanks", "10.0.0.1" + std::string(28000, ' ') + "00-22-00-00-00-01\n",
     {{"10.0.0.1", "00-22-00-00-00-01"}}},
    {"LongRunOfBlanksWithoutMac", "10.0.0.1" + std::string(60000, '\t') + "x\n", {}},
    {"LongRunOfDigits", std::string(60000, '1') + " 00-22-00-00-00-01\n", {}},
    {"LongRunOfAddresses", [] {
         std::string line;
         while (line.size() < 60000) line += "1.2.3.4 ";
         return line + "\n";
     }(), {}},
};

class ArpListingTest : public testing::TestWithParam<ListingCase> {};

// Makes gtest print the case's name instead of dumping its listing bytes.
void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.name; }

TEST_P(ArpListingTest, ParsesAddressAndMac) { EXPECT_EQ(parseArpListing(GetParam().listing), GetParam().expected); }

// The name also becomes the test's suffix, so each must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Listings, ArpListingTest, testing::ValuesIn(kListingCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// /proc/net/arp as the kernel prints it: a header, then one row per
// neighbour. Flags 0x0 are unresolved addresses (the search's probes to empty
// addresses leave many), 0x2 resolved, 0x6 permanent.
const std::string kProcNetArp =
    "IP address       HW type     Flags       HW address            Mask     Device\n"
    "198.18.7.10      0x1         0x2         00:22:00:aa:bb:cc     *        veth0\n"
    "198.18.7.11      0x1         0x0         00:00:00:00:00:00     *        veth0\n"
    "198.18.7.12      0x1         0x2         00:22:01:00:00:01     *        veth0\n"
    "10.20.0.5        0x1         0x6         00:22:00:AA:BB:CD     *        eth1\n"
    "198.18.7.13      0x1         0x0         00:22:00:00:00:99     *        veth0\n";

TEST(ProcNetArpTest, ResolvedRowsBecomeListingLines) {
    EXPECT_EQ(listingFromProcNetArp(kProcNetArp),
              "198.18.7.10 00:22:00:aa:bb:cc\n"
              "198.18.7.12 00:22:01:00:00:01\n"
              "10.20.0.5 00:22:00:AA:BB:CD\n");
    const ArpTable expected{{"198.18.7.10", "00:22:00:aa:bb:cc"},
                            {"198.18.7.12", "00:22:01:00:00:01"},
                            {"10.20.0.5", "00:22:00:AA:BB:CD"}};
    EXPECT_EQ(parseArpListing(listingFromProcNetArp(kProcNetArp)), expected);
}

// The first line is treated as a header. A row whose flags field is not a number, or with too few
// fields, yields nothing.
TEST(ProcNetArpTest, HeaderOnlyOrMalformedRowsGiveNothing) {
    EXPECT_EQ(listingFromProcNetArp(""), "");
    EXPECT_EQ(listingFromProcNetArp("IP address       HW type     Flags       HW address            Mask     Device\n"),
              "");
    EXPECT_EQ(listingFromProcNetArp("header\n10.0.0.1 0x1 zz 00:22:00:00:00:01 * eth0\n10.0.0.2 0x1\n"), "");
}

// Only the first three pairs count, after separators are dropped and case is folded. 00-02-20
// fails although it has the same digits as 00-22-00 shifted, and an empty text is no match.
TEST(OrvekMacTest, PrefixComparedWithoutSeparatorsAndCase) {
    const struct {
        const char* mac;
        bool orvek;
    } cases[] = {
        {"00-22-00-aa-bb-cc", true}, {"00:22:00:AA:BB:CD", true}, {"00-22:00-ab:cd-ef", true},
        {"00-22-01-00-00-01", false}, {"00-02-20-00-00-01", false}, {"ff-ff-ff-ff-ff-ff", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isOrvekMac(c.mac), c.orvek) << c.mac;
}

}  // namespace
}  // namespace ts::app
