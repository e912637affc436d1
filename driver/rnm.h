// The registration number of a register (RNM): the 10-digit order number and
// a 6-digit check value over order number, user INN and factory serial.
#pragma once

#include <cstdint>
#include <string>

namespace ts::driver {

// Pads each part on the left with '0' (order 10, INN 12, serial 20; longer
// parts stay as typed) and appends the CRC-16/CCITT-FALSE of the three as 6
// decimal digits.
std::string calculateRNM(const std::string& orderNumber, const std::string& inn,
                         const std::string& serialNumber);

}  // namespace ts::driver
