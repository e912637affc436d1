/*
 * Computes an RNM from a registration order number, an INN and a serial number. The three are
 * left-padded with zeros to 10, 12 and 20 characters. The CRC-16/CCITT-FALSE of their
 * concatenation is appended to the padded order number as a six-digit decimal.
 */
#include "app/rnm.h"

namespace ts::app {
namespace {

std::string padLeft(const std::string& text, size_t width) {
    // Longer text is kept whole, not cut to the width.
    if (text.size() >= width) return text;
    return std::string(width - text.size(), '0') + text;
}

}  // namespace

uint16_t crc16CcittFalse(const std::string& bytes) {
    uint16_t crc = 0xFFFF;
    for (unsigned char byte : bytes) {
        // Each byte enters the top of the register, then eight shifts apply polynomial 0x1021
        // wherever the top bit was set.
        crc ^= static_cast<uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<uint16_t>(crc << 1);
        }
    }
    return crc;
}

std::string calculateRNM(const std::string& orderNumber, const std::string& inn,
                         const std::string& serialNumber) {
    const std::string order = padLeft(orderNumber, 10);
    const uint16_t crc = crc16CcittFalse(order + padLeft(inn, 12) + padLeft(serialNumber, 20));
    // A CRC is at most 65535, so six digits always have a leading zero: crc 4660 gives "004660"
    // and order "1" gives "0000000001004660", 16 characters.
    return order + padLeft(std::to_string(crc), 6);
}

}  // namespace ts::app
