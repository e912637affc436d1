// Calendar conversions in a zone given by a POSIX rule (no zone database
// needed): Central European time, one hour ahead of UTC in winter, two in
// summer.
#include "common/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace ts {
namespace {

class LocalTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        savedTz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        ::tzset();
    }
    void TearDown() override {
        if (savedTz_) ::setenv("TZ", savedTz_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> savedTz_;
};

std::string layout(const std::tm& tm) {
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

TEST_F(LocalTimeTest, LocalAndUtcCalendarOfOneMoment) {
    struct Case {
        const char* name;
        std::time_t moment;
        const char* utc;
        const char* local;
    };
    const Case cases[] = {
        {"winter", 1704067200, "2024-01-01 00:00:00", "2024-01-01 01:00:00"},
        {"summer", 1719792000, "2024-07-01 00:00:00", "2024-07-01 02:00:00"},
        {"last second before the clocks go forward", 1711846799, "2024-03-31 00:59:59", "2024-03-31 01:59:59"},
        {"first second after", 1711846800, "2024-03-31 01:00:00", "2024-03-31 03:00:00"},
        {"before 1970", -86400, "1969-12-31 00:00:00", "1969-12-31 01:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(layout(toUtcTm(c.moment)), c.utc) << c.name;
        EXPECT_EQ(layout(toLocalTm(c.moment)), c.local) << c.name;
        std::tm utc = toUtcTm(c.moment);
        EXPECT_EQ(fromUtcTm(utc), c.moment) << c.name;
    }
}

TEST_F(LocalTimeTest, ReadingAsUtcIgnoresTheZoneAndNormalises) {
    // 32 January 2024 12:00 read as UTC is 1 February, whatever the local zone.
    std::tm tm{};
    tm.tm_year = 124;
    tm.tm_mon = 0;
    tm.tm_mday = 32;
    tm.tm_hour = 12;
    EXPECT_EQ(fromUtcTm(tm), 1706788800);
    EXPECT_EQ(layout(tm), "2024-02-01 12:00:00");
}

}  // namespace
}  // namespace ts
