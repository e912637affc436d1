/*
 * Builds a register's RNM by zero-padding the order number, INN and serial to fixed widths and
 * taking a CRC-16 over their concatenation.
 */
#include "driver/rnm.h"

#include "common/crc16.h"

namespace ts::driver {
namespace {

std::string padLeft(const std::string& text, size_t width) {
    if (text.size() >= width) return text;
    return std::string(width - text.size(), '0') + text;
}

}  // namespace

std::string calculateRNM(const std::string& orderNumber, const std::string& inn,
                         const std::string& serialNumber) {
    const std::string order = padLeft(orderNumber, 10);
    const uint16_t crc = crc16(order + padLeft(inn, 12) + padLeft(serialNumber, 20));
    // The decimal CRC is at most 65535 and is padded to six digits: a CRC of 4660 becomes 004660.
    return order + padLeft(std::to_string(crc), 6);
}

}  // namespace ts::driver
