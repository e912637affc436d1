/*
 * Checks the Russian noun forms chosen by the last two digits of a count: an ending of 1 takes the
 * first form, 2–4 take the second, and 0, 5–9 and 11–14 take the third, so 101 reads документ and
 * 111 reads документов.
 */
#include "common/plural.h"

#include <gtest/gtest.h>

#include <limits>

namespace ts {
namespace {

TEST(Plural, FormsFollowTheLastTwoDigits) {
    // 0–25, then the hundreds where 11–14 and 1 come round again.
    const char* const expected[] = {
        "документов", "документ",   "документа",  "документа",  "документа",  "документов", "документов",
        "документов", "документов", "документов", "документов", "документов", "документов", "документов",
        "документов", "документов", "документов", "документов", "документов", "документов", "документов",
        "документ",   "документа",  "документа",  "документа",  "документов",
    };
    for (int64_t n = 0; n <= 25; ++n) EXPECT_STREQ(pluralForm(n, kDocuments), expected[n]) << n;
    const std::pair<int64_t, std::string> more[] = {
        {101, "101 документ"}, {111, "111 документов"}, {112, "112 документов"}, {121, "121 документ"},
        {1002, "1002 документа"}, {-1, "-1 документ"}, {-12, "-12 документов"},
    };
    for (const auto& [n, text] : more) EXPECT_EQ(countOf(n, kDocuments), text);
    // A negative count takes the form of its magnitude, and the lowest int64, whose magnitude does
    // not fit, still gets the many form.
    EXPECT_STREQ(pluralForm(std::numeric_limits<int64_t>::min(), kDocuments), "документов");
    EXPECT_EQ(countOf(1, kUnsentDocuments), "1 неотправленный документ");
    EXPECT_EQ(countOf(3, kSettings), "3 настройки");
}

}  // namespace
}  // namespace ts
