#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ts::sim {

// True when `receipt` is one whole, well-formed FN–OFD message (signature,
// S-protocol version, body size matching the bytes present, CRC as its flags
// say) addressed to the FN `fnSerial`.
bool isReceiptFor(const std::vector<std::uint8_t>& receipt, const std::string& fnSerial);

}  // namespace ts::sim
