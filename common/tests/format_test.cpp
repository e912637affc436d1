/*
 * Checks that format fills placeholders in order and copies what it cannot fill: %% gives one %, a
 * placeholder with no argument left stays as written, an unknown one such as %q stays without
 * using up an argument, and a lone % at the end stays.
 */
#include "common/format.h"

#include <gtest/gtest.h>

namespace ts {
namespace {

// %X writes integers in upper-case hexadecimal with a minus for negatives, so -255 gives -FF, and
// prints a string argument unchanged.
TEST(Format, PlaceholdersAndPercentSigns) {
    struct Case {
        std::string got, want;
    } cases[] = {
        {format("Соединение с %s...", "COM3:115200"), "Соединение с COM3:115200..."},
        {format("Проверка порта 8200 у %d кандидатов...", 3), "Проверка порта 8200 у 3 кандидатов..."},
        {format("ОШИБКА: %v", Error("нет связи")), "ОШИБКА: нет связи"},
        {format("%d%% готово", 100), "100% готово"},
        {format("%s", "<< RX: 100% %d"), "<< RX: 100% %d"},  // a value is never read as a format
        {format("лишний %s"), "лишний %s"},
        {format("%q %s", "x"), "%q x"},
        {format("конец %"), "конец %"},
        {format("<GET DOC='%X'/> %X", 0x1A4B0, "1a4b0"), "<GET DOC='1A4B0'/> 1a4b0"},
        {format("%X %X %d", -255, UINT64_MAX, INT64_MIN), "-FF FFFFFFFFFFFFFFFF -9223372036854775808"},
        {format("Pin:%d, R:%d", int64_t{5}, 7u), "Pin:5, R:7"},
        {format("%s-%s", std::string("a"), std::string_view("b")), "a-b"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
}  // namespace ts
