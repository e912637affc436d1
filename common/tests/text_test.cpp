/*
 * Checks the text helpers case by case: trimming, integer reading under each NumberForm with the
 * status parseInteger reports, hexadecimal with an optional prefix, fixed-width digits, host:port
 * splitting and joining with IPv6 brackets, port checks with their error text, and lowering a
 * first letter in UTF-8.
 */
#include "common/text.h"

#include <gtest/gtest.h>

namespace ts {
namespace {

TEST(Trim, WhiteSpaceAtBothEndsOnly) {
    EXPECT_EQ(trim(" \t a b \r\n\v\f"), "a b");
    EXPECT_EQ(trim(" \t\n"), "");
    EXPECT_EQ(trim(""), "");
    EXPECT_EQ(trim("x"), "x");
}

// Each form says what it lets through; nothing else is read as a number.
TEST(DecimalValue, EachLeniencyIsExplicit) {
    const NumberForm strict{};
    // loose allows a plus and blanks at both ends but nothing after the digits, so "5x" still
    // fails; prefix adds trailing and so reads the 3 of " 3 hours".
    const NumberForm loose{.plus = true, .blanks = true};
    const NumberForm prefix{.plus = true, .blanks = true, .trailing = true};
    const NumberForm unsignedOnly{.minus = false};
    const struct {
        const char* text;
        NumberForm form;
        std::optional<int64_t> value;
    } cases[] = {
        {"500", strict, 500},
        {"-5", strict, -5},
        {"+500", strict, std::nullopt},
        {"+500", kSigned, 500},
        {"+-5", kSigned, std::nullopt},
        {"++5", kSigned, std::nullopt},
        {"+", kSigned, std::nullopt},
        {"", strict, std::nullopt},
        {" 5", strict, std::nullopt},
        {" +5 ", loose, 5},
        {"   ", loose, std::nullopt},
        {"5x", strict, std::nullopt},
        {"5x", loose, std::nullopt},
        {" 3 hours", prefix, 3},
        {" x3", prefix, std::nullopt},
        {"-5", unsignedOnly, std::nullopt},
        {"9223372036854775807", strict, INT64_MAX},
        {"9223372036854775808", strict, std::nullopt},
        {"0x10", strict, std::nullopt},
    };
    // "+-5" is refused only by the explicit check in numberDigits, since from_chars would read -5
    // once the plus is gone; "0x10" fails because from_chars stops after the 0 and leaves text
    // over.
    for (const auto& c : cases) EXPECT_EQ(decimalValue(c.text, c.form), c.value) << '"' << c.text << '"';
}

TEST(ParseInteger, TellsOutOfRangeFromNotANumber) {
    int32_t v = 7;
    EXPECT_EQ(parseInteger("2147483648", v), NumberStatus::OutOfRange);
    EXPECT_EQ(parseInteger("abc", v), NumberStatus::Invalid);
    EXPECT_EQ(v, 7);  // untouched on failure
    EXPECT_EQ(parseInteger("-2147483648", v), NumberStatus::Ok);
    EXPECT_EQ(v, INT32_MIN);
    uint32_t u = 0;
    // An unsigned type refuses "-1" as Invalid rather than OutOfRange, because from_chars takes no
    // minus sign for unsigned types.
    EXPECT_EQ(parseInteger("-1", u), NumberStatus::Invalid);
}

TEST(HexValue, DigitsAndTheOptionalPrefix) {
    EXPECT_EQ(hexValue("1A4B0"), 0x1A4B0u);
    EXPECT_EQ(hexValue("ff"), 0xFFu);
    // Without hexPrefix, "0x2" reads the 0 and stops at x, so it fails; with hexPrefix, "0x" alone
    // is too short to lose its prefix and fails the same way.
    EXPECT_EQ(hexValue("0x2"), std::nullopt);
    EXPECT_EQ(hexValue("0x2", {.hexPrefix = true}), 2u);
    EXPECT_EQ(hexValue("0X2", {.hexPrefix = true}), 2u);
    EXPECT_EQ(hexValue("0x", {.hexPrefix = true}), std::nullopt);
    EXPECT_EQ(hexValue("G"), std::nullopt);
    // A 1 followed by sixteen zeros is 2^64, one past the largest uint64.
    EXPECT_EQ(hexValue("10000000000000000"), std::nullopt);
    EXPECT_EQ(hexValue("-1"), std::nullopt);
}

TEST(DigitsAt, ExactlyTheWidthInDigits) {
    int v = -1;
    EXPECT_TRUE(digitsAt("2024-03-15", 5, 2, v));
    EXPECT_EQ(v, 3);
    EXPECT_TRUE(digitsAt("2024", 0, 4, v));
    EXPECT_EQ(v, 2024);
    v = -1;
    EXPECT_FALSE(digitsAt("2024", 2, 3, v));  // past the end
    EXPECT_FALSE(digitsAt("2024", 9, 1, v));
    // digitsAt allows no sign and no blanks, and v keeps its -1 through every failure.
    EXPECT_FALSE(digitsAt("+1", 0, 2, v));
    EXPECT_FALSE(digitsAt("-1", 0, 2, v));
    EXPECT_FALSE(digitsAt(" 1", 0, 2, v));
    EXPECT_EQ(v, -1);
}

TEST(SplitHostPort, Cases) {
    const struct {
        const char* text;
        std::optional<std::pair<std::string, std::string>> split;
    } cases[] = {
        {"host:8080", std::pair{"host", "8080"}},
        {"host:", std::pair{"host", ""}},
        {":21", std::pair{"", "21"}},
        {"[::1]:21", std::pair{"::1", "21"}},
        {"[]:5", std::pair{"", "5"}},
        {"host", std::nullopt},
        {"", std::nullopt},
        {"::1", std::nullopt},
        {"fe80::1:80", std::nullopt},
        {"[::1]", std::nullopt},
        {"[a]b:1", std::nullopt},
        {"a]:1", std::nullopt},
        {"[[a]]:1", std::nullopt},
        {"[a]:1]", std::nullopt},
    };
    // In "[a]:1]" the last colon splits off the port "1]", which is refused for its bracket; in
    // "[::1]" that colon falls inside the brackets, so the host "[:" does not end in ].
    for (const auto& c : cases) {
        const auto r = splitHostPort(c.text);
        ASSERT_EQ(r.has_value(), c.split.has_value()) << c.text;
        if (r) {
            EXPECT_EQ(std::pair(r->host, r->port), *c.split) << c.text;
        }
    }
}

TEST(JoinHostPort, BracketsOnlyAroundAddressesWithColons) {
    EXPECT_EQ(joinHostPort("127.0.0.1", 8200), "127.0.0.1:8200");
    EXPECT_EQ(joinHostPort("::1", 8200), "[::1]:8200");
    // joinHostPort brackets fe80::1 and splitHostPort strips the brackets again, so the last colon
    // is the one before the port.
    const auto back = splitHostPort(joinHostPort("fe80::1", 21));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->host, "fe80::1");
}

TEST(ParsePort, OneTo65535AndZeroOnlyWhereAllowed) {
    const struct {
        const char* port;
        PortZero zero;
        std::optional<uint16_t> value;
    } cases[] = {
        {"1", PortZero::Refused, 1},
        {"65535", PortZero::Refused, 65535},
        {"+8200", PortZero::Refused, 8200},
        {"0", PortZero::Refused, std::nullopt},
        {"0", PortZero::Allowed, 0},
        {"65536", PortZero::Allowed, std::nullopt},
        {"85136", PortZero::Refused, std::nullopt},
        {"-1", PortZero::Allowed, std::nullopt},
        {"10000000000", PortZero::Refused, std::nullopt},
        {"99999999999999999999", PortZero::Refused, std::nullopt},
        {"http", PortZero::Refused, std::nullopt},
        {"", PortZero::Refused, std::nullopt},
    };
    for (const auto& c : cases) {
        // The failure message names the target as typed and starts its range at 0 only when zero
        // is allowed; 99999999999999999999 does not fit int64 and gets the same message as 65536.
        const std::string target = std::string("10.0.0.1:") + c.port;
        const auto r = parsePort(c.port, target, c.zero);
        if (c.value) {
            ASSERT_TRUE(r.ok()) << target << ": " << r.error().message();
            EXPECT_EQ(r.value(), *c.value);
        } else {
            ASSERT_FALSE(r.ok()) << target;
            EXPECT_EQ(r.error().message(), "неверный порт в адресе " + target + ": ожидается число от " +
                                               (c.zero == PortZero::Allowed ? "0" : "1") + " до 65535");
        }
    }
}

TEST(LowerFirstLetter, CyrillicAndLatinCapitalsOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"Кассовый чек", "кассовый чек"},  {"Отчёт о закрытии смены", "отчёт о закрытии смены"},
        {"Рабочий", "рабочий"},            {"Ёлка", "ёлка"},
        {"Яблоко", "яблоко"},              {"Пакет", "пакет"},
        {"ФН", "фН"},                      {"Zeta", "zeta"},
        {"уже", "уже"},                    {"", ""},
        {"1 чек", "1 чек"},
    };
    // Only the first letter changes, so "ФН" becomes "фН"; text starting with a digit or a
    // lower-case letter comes back unchanged.
    for (const auto& [text, lowered] : cases) EXPECT_EQ(lowerFirstLetter(text), lowered) << text;
}

}  // namespace
}  // namespace ts
