/*
 * Tests the device clock check: the absolute gap between device text and a reference, with status
 * 0 within five minutes, 1 beyond, and 2 when the device text does not parse; it also tests that
 * display times format back to the same text.
 */
#include <gtest/gtest.h>

#include "settings/time_logic.h"

namespace ts::settings {
namespace {

using namespace std::chrono_literals;

// 300 s is still status 0 and 301 s is 1, in either direction and across a year boundary;
// unparseable text gives 2 with zero difference.
TEST(TimeLogic, ToleranceOfFiveMinutesEitherWay) {
    const struct {
        std::string device, reference;
        std::chrono::seconds diff;
        int status;
    } cases[] = {
        {"01.02.2024 10:00:00", "01.02.2024 10:05:00", 300s, 0},
        {"01.02.2024 10:00:00", "01.02.2024 10:05:01", 301s, 1},
        {"01.02.2024 10:05:01", "01.02.2024 10:00:00", 301s, 1},
        {"01.02.2024 10:00:00", "01.02.2024 10:00:00", 0s, 0},
        {"31.12.2023 23:59:00", "01.01.2024 00:03:00", 240s, 0},
        {"Нет подключения", "01.02.2024 10:00:00", 0s, 2},
        {"1.02.2024 10:00:00", "01.02.2024 10:00:00", 0s, 2},   // not zero-padded
        {"30.02.2024 10:00:00", "01.02.2024 10:00:00", 0s, 2},  // no such day
        {"01.02.2024 24:00:00", "01.02.2024 10:00:00", 0s, 2},
    };
    const TimeLogic logic;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device + " vs " + c.reference);
        const auto reference = parseDisplayTime(c.reference);
        ASSERT_TRUE(reference);
        const TimeComparison r = logic.CompareTimes(c.device, *reference);
        EXPECT_EQ(r.Difference, c.diff);
        EXPECT_EQ(r.Status, c.status);
    }
}

TEST(TimeLogic, DisplayTimeRoundTrips) {
    // Includes a leap day, which the calendar check must accept.
    for (const char* text : {"29.02.2024 23:59:59", "01.01.2000 00:00:00", "05.03.2024 14:07:31"}) {
        const auto t = parseDisplayTime(text);
        ASSERT_TRUE(t) << text;
        EXPECT_EQ(formatDisplayTime(*t), text);
    }
}

}  // namespace
}  // namespace ts::settings
