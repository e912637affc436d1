#include "ofdclient/crc.h"

#include <array>

namespace ts::ofd {
namespace {

// CRC-16/CCITT-FALSE (also CRC-16/IBM-3740): polynomial 0x1021, initial value
// 0xFFFF, most significant bit first, no reflection, no final XOR; the check
// value over "123456789" is 0x29B1. The table is built once, at compile time.
constexpr std::uint16_t Polynomial = 0x1021;

constexpr std::array<std::uint16_t, 256> buildTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t value = static_cast<std::uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit) {
            bool topSet = (value & 0x8000) != 0;
            value = static_cast<std::uint16_t>(value << 1);
            if (topSet) value ^= Polynomial;
        }
        table[i] = value;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> Table = buildTable();

}  // namespace

std::uint16_t crc16Update(std::uint16_t crc, std::span<const std::uint8_t> data) {
    for (std::uint8_t byte : data) {
        crc = static_cast<std::uint16_t>((crc << 8) ^ Table[((crc >> 8) ^ byte) & 0xFF]);
    }
    return crc;
}

std::uint16_t calcCRC16(std::span<const std::uint8_t> data) {
    return crc16Update(kCRC16Initial, data);
}

}  // namespace ts::ofd
