#include "driver/rnm.h"

#include <gtest/gtest.h>

#include "common/crc16.h"

namespace ts::driver {
namespace {

TEST(Rnm, Table) {
    struct Case {
        std::string order, inn, serial, rnm;
    } cases[] = {
        {"1", "1234567890", "12345", "0000000001047981"},
        {"1", "123456789012", "00000000000000000001", "0000000001045587"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order + "/" + c.inn + "/" + c.serial);
        EXPECT_EQ(calculateRNM(c.order, c.inn, c.serial), c.rnm);
    }
}

TEST(Rnm, PaddingAndOddInputs) {
    // An empty order number is ten zeros; the input is built from the padded parts.
    const std::string zeros(10, '0');
    EXPECT_EQ(calculateRNM("", "1234567890", "12345"),
              calculateRNM(zeros, "001234567890", "00000000000000012345"));
    // Letters are used as typed, and a long order number is not cut.
    EXPECT_EQ(calculateRNM("12345678901", "12345678AB", "1").substr(0, 11), "12345678901");
    const std::string withLetters = calculateRNM("1", "12345678AB", "1");
    EXPECT_EQ(withLetters.size(), 16u);
    EXPECT_NE(withLetters, calculateRNM("1", "1234567800", "1"));
    // The check part is always 6 digits with a leading zero.
    for (const char* serial : {"1", "2", "3", "99999", "0493001234"}) {
        const std::string rnm = calculateRNM("1", "7700000000", serial);
        ASSERT_EQ(rnm.size(), 16u);
        EXPECT_EQ(rnm[10], '0');
        const std::string expectedCrc = std::to_string(
            crc16("0000000001" "007700000000" + std::string(20 - std::string(serial).size(), '0') + serial));
        EXPECT_EQ(rnm.substr(16 - expectedCrc.size()), expectedCrc);
    }
}

}  // namespace
}  // namespace ts::driver
