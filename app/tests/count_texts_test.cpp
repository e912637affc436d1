// The counts in the texts the engineer reads after writing settings: the
// noun agrees with the number in the case the sentence needs.
#include <gtest/gtest.h>

#include "app/service/apply_pipeline.h"

namespace ts::app {
namespace {

// "применить" wants the accusative: 1 настройку, not 1 настройка.
TEST(CountTexts, SettingsNotAppliedAgreeWithTheirCount) {
    const struct {
        int failures;
        const char* text;
    } cases[] = {
        {1, "Не удалось применить 1 настройку."},    {2, "Не удалось применить 2 настройки."},
        {4, "Не удалось применить 4 настройки."},    {5, "Не удалось применить 5 настроек."},
        {11, "Не удалось применить 11 настроек."},   {12, "Не удалось применить 12 настроек."},
        {21, "Не удалось применить 21 настройку."},  {22, "Не удалось применить 22 настройки."},
        {111, "Не удалось применить 111 настроек."},
    };
    for (const auto& c : cases) EXPECT_EQ(applyFailureCountText(c.failures), c.text) << c.failures;
}

}  // namespace
}  // namespace ts::app
