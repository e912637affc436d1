#pragma once

#include <cstdint>
#include <span>

namespace ts::ofd {

inline constexpr std::uint16_t kCRC16Initial = 0xFFFF;

// Continues a CRC-16/CCITT-FALSE over more bytes, so a CRC over pieces needs
// no joined copy: crc16Update(crc16Update(kCRC16Initial, a), b).
std::uint16_t crc16Update(std::uint16_t crc, std::span<const std::uint8_t> data);

// CRC-16/CCITT-FALSE of the whole input.
std::uint16_t calcCRC16(std::span<const std::uint8_t> data);

}  // namespace ts::ofd
