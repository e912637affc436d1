/*
 * Tests parseRfc3339 and configFromProfile. Each valid time must equal a fixed instant once its
 * offset is applied, fractions of up to nine digits must survive as nanoseconds, and failures must
 * carry an error kind. Well-formed times the clock cannot hold, such as ten fraction digits or
 * years outside the nanosecond range, fail with kTimeNotRepresentable. Every other failure must
 * report kind 0. configFromProfile keeps only the fields of the profile's connection type.
 */
#include <gtest/gtest.h>

#include "app/connection/profile_config.h"
#include "app/connection/rfc3339.h"

namespace ts::app {
namespace {

using namespace std::chrono;

TEST(Rfc3339, Parse) {
    // 11:07:31 UTC. Each offset case lands here, e.g. 06:37:31-04:30 plus 4h30 gives 11:07:31, and
    // 14:07:31+03:00 minus 3h gives the same.
    const ProfileTime base(sys_days(2024y / March / 5) + 11h + 7min + 31s);
    // A well-formed time the clock cannot hold fails with its own kind, so
    // that a reader can tell it from a damaged text.
    constexpr int kNotRfc3339 = 0;
    const struct {
        std::string text;
        bool ok;
        ProfileTime time;
        // Defaults to 0, so a failing case that names no kind expects the plain parse-failure
        // kind.
        int kind = kNotRfc3339;
    } cases[] = {
        {"2024-03-05T14:07:31.5123456+03:00", true, base + 512345600ns},
        {"2024-03-05T11:07:31Z", true, base},
        {"2024-03-05T06:37:31.000000001-04:30", true, base + 1ns},
        {"0001-01-01T00:00:00Z", true, ProfileTime{}},
        {"2024-03-05T11:07:31.1234567891Z", false, {}, kTimeNotRepresentable},  // ten digits
        {"2024-03-05T11:07:31.1234567891", false, {}},  // ten digits, no offset
        {"2024-03-05T11:07:31.Z", false, {}},
        {"2024-03-05 11:07:31Z", false, {}},
        {"2024-02-30T11:07:31Z", false, {}},
        {"2024-03-05T11:07:31+0300", false, {}},
        {"2024-03-05T11:07:31", false, {}},
        {"1500-01-01T00:00:00Z", false, {}, kTimeNotRepresentable},  // outside the nanosecond clock
        {"1677-09-21T00:12:43Z", false, {}, kTimeNotRepresentable},
        {"9999-12-31T23:59:59Z", false, {}, kTimeNotRepresentable},
        {"2262-04-11T23:47:15+00:00", true, ProfileTime(sys_days(2262y / April / 11) + 23h + 47min + 15s)},
    };
    for (const auto& c : cases) {
        const auto r = parseRfc3339(c.text);
        EXPECT_EQ(r.ok(), c.ok) << c.text;
        // The time is compared only when both sides agree on success; a mismatch in ok is already
        // reported by the line above.
        if (r.ok() && c.ok) {
            EXPECT_EQ(r.value(), c.time) << c.text;
        }
        // The kind is checked on every failure, so a representable-but-rejected case would show
        // here as well as above.
        if (!r.ok()) {
            EXPECT_EQ(r.error().kind(), c.kind) << c.text;
        }
    }
}

// In these asserts type 6 takes the address and port and blanks the COM name, and type 0 does the
// reverse; the TCP result also carries a 3000 timeout.
TEST(ProfileConfig, TakesTheFieldsOfItsConnectionType) {
    const auto tcp = configFromProfile({"1", 6, "COM3", 9600, "10.0.0.5", 8201});
    EXPECT_EQ(tcp.ConnectionType, 6);
    EXPECT_EQ(tcp.IPAddress, "10.0.0.5");
    EXPECT_EQ(tcp.TCPPort, 8201);
    EXPECT_EQ(tcp.ComName, "");
    EXPECT_EQ(tcp.Timeout, 3000);
    const auto com = configFromProfile({"1", 0, "COM3", 9600, "10.0.0.5", 8201});
    EXPECT_EQ(com.ConnectionType, 0);
    EXPECT_EQ(com.ComName, "COM3");
    EXPECT_EQ(com.BaudRate, 9600);
    EXPECT_EQ(com.IPAddress, "");
}

}  // namespace
}  // namespace ts::app
