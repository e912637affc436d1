// CRC-16/CCITT-FALSE (also CRC-16/IBM-3740): polynomial 0x1021, initial value
// 0xFFFF, most significant bit first, no reflection, no final XOR; the check
// value over "123456789" is 0x29B1. OFD messages and registration numbers use it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace ts {

inline constexpr std::uint16_t kCrc16Initial = 0xFFFF;

// Continues a CRC over more bytes, so a CRC over pieces needs no joined copy:
// crc16Update(crc16Update(kCrc16Initial, a), b).
std::uint16_t crc16Update(std::uint16_t crc, std::span<const std::uint8_t> data);

std::uint16_t crc16(std::span<const std::uint8_t> data);
std::uint16_t crc16(std::string_view text);

}  // namespace ts
