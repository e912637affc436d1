/*
 * Checks crc16 against the check value for "123456789" and against empty input. It also checks
 * that feeding the bytes in two pieces through crc16Update gives the same value wherever the split
 * falls, including at either end.
 */
#include "common/crc16.h"

#include <gtest/gtest.h>

#include <vector>

namespace ts {
namespace {

TEST(Crc16, CheckValueAndPieces) {
    EXPECT_EQ(crc16("123456789"), 0x29B1);
    EXPECT_EQ(crc16(""), kCrc16Initial);
    const std::string text = "0000000001007700000000000000000000000000000000000001";
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    const std::span<const std::uint8_t> all(bytes);
    for (size_t split : {size_t{0}, size_t{1}, size_t{31}, bytes.size()}) {
        EXPECT_EQ(crc16Update(crc16Update(kCrc16Initial, all.first(split)), all.subspan(split)), crc16(text)) << split;
    }
}

}  // namespace
}  // namespace ts
