#include "common/crc16.h"

#include <array>

namespace ts {
namespace {

constexpr std::uint16_t kPolynomial = 0x1021;

// Entry i: i shifted left by 8, then shifted left eight times, XOR-ing the
// polynomial after each shift that pushed out a set top bit. Built at compile time.
constexpr std::array<std::uint16_t, 256> buildTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t value = static_cast<std::uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit) {
            const bool topSet = (value & 0x8000) != 0;
            value = static_cast<std::uint16_t>(value << 1);
            if (topSet) value ^= kPolynomial;
        }
        table[i] = value;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kTable = buildTable();

}  // namespace

std::uint16_t crc16Update(std::uint16_t crc, std::span<const std::uint8_t> data) {
    for (std::uint8_t byte : data) {
        crc = static_cast<std::uint16_t>((crc << 8) ^ kTable[((crc >> 8) ^ byte) & 0xFF]);
    }
    return crc;
}

std::uint16_t crc16(std::span<const std::uint8_t> data) { return crc16Update(kCrc16Initial, data); }

std::uint16_t crc16(std::string_view text) {
    return crc16({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace ts
