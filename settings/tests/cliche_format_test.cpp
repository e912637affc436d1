/*
 * Tests that ParseFormat reads a header line's format text into Props, one character per property,
 * and that BuildFormat writes Props back as exactly six digits with each value clamped to its
 * range.
 */
#include <gtest/gtest.h>

#include "settings/cliche_format.h"

namespace ts::settings {
namespace {

struct ParseCase {
    std::string text;
    Props props;
    std::string rebuilt;
};

TEST(ClicheFormat, ParseAndBuildBack) {
    const ParseCase cases[] = {
        {"", {false, 0, 0, 0, 0, 0}, "000000"},
        {"1", {true, 0, 0, 0, 0, 0}, "100000"},
        {"012112", {false, 1, 2, 1, 1, 2}, "012112"},
        {"0x2000", {false, 0, 2, 0, 0, 0}, "002000"},
        {"2000000", {false, 0, 0, 0, 0, 0}, "000000"},  // only "1" sets Invert; 7th ignored
        {"090000", {false, 9, 0, 0, 0, 0}, "080000"},   // no range on parsing
        {"188999", {true, 8, 8, 9, 9, 9}, "188222"},
        // Characters, not bytes: each Cyrillic letter is one position.
        {"ЖЖЖЖЖ1", {false, 0, 0, 0, 0, 1}, "000001"},
        {"1Ж3", {true, 0, 3, 0, 0, 0}, "103000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Props p = ParseFormat(c.text);
        EXPECT_EQ(p, c.props);
        EXPECT_EQ(BuildFormat(p), c.rebuilt);
    }
}

TEST(ClicheFormat, BuildClampsEachProperty) {
    // Width and height clamp to 0..8, the other three to 0..2: 12 gives 8, -3 gives 0, and 5 and 7
    // give 2.
    EXPECT_EQ(BuildFormat({true, 12, -3, 5, -1, 7}), "180202");
    EXPECT_EQ(BuildFormat({false, 8, 8, 2, 2, 2}), "088222");
}

TEST(ClicheFormat, EverySixDigitFormatInRangeRoundTrips) {
    // Covers all 9·9·27 = 2187 in-range combinations.
    for (int w = 0; w <= 8; ++w)
        for (int h = 0; h <= 8; ++h)
            for (int rest = 0; rest < 27; ++rest) {
                // Invert alternates with the parity of w+h; rest supplies the three 0..2
                // properties as base-3 digits, so 14 gives 2, 1, 1.
                const Props p{(w + h) % 2 == 1, w, h, rest % 3, rest / 3 % 3, rest / 9};
                const std::string text = BuildFormat(p);
                ASSERT_EQ(text.size(), 6u);
                ASSERT_EQ(ParseFormat(text), p) << text;
            }
}

}  // namespace
}  // namespace ts::settings
