// The counts in the texts the engineer reads after writing settings: the
// noun agrees with the number in the case the sentence needs.
#include <gtest/gtest.h>

#include "app/apply_pipeline.h"
#include "app/service_operations.h"

namespace ts::app {
namespace {

// "применить" wants the accusative: 1 настройку, not 1 настройка.
TEST(CountTexts, SettingsNotAppliedAgreeWithTheirCount) {
    const struct {
        int failures;
        const char* text;
    } cases[] = {
        {1, "Не удалось применить 1 настройку."},   {2, "Не удалось применить 2 настройки."},
        {4, "Не удалось применить 4 настройки."},   {5, "Не удалось применить 5 настроек."},
        {11, "Не удалось применить 11 настроек."},  {12, "Не удалось применить 12 настроек."},
        {21, "Не удалось применить 21 настройку."}, {22, "Не удалось применить 22 настройки."},
        {111, "Не удалось применить 111 настроек."},
    };
    for (const auto& c : cases) EXPECT_EQ(applyFailureCountText(c.failures), c.text) << c.failures;
}

TEST(CountTexts, OperationLinesNameTheOperation) {
    const ServiceOperation& drawer = oneClickOperations()[1];
    EXPECT_EQ(operationFailureLine(drawer, Error("нет бумаги")), "Ошибка операции «Ден. ящик»: нет бумаги");
    EXPECT_EQ(timeSetLogLine("31.12.2030 23:59:58"), "Время ККТ установлено: 31.12.2030 23:59:58");
}

}  // namespace
}  // namespace ts::app
