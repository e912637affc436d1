// The CRC of FN–OFD messages and document containers: CRC-16/CCITT-FALSE.
#pragma once

#include <cstdint>
#include <span>

#include "common/crc16.h"

namespace ts::ofd {

// CRC-16/CCITT-FALSE of the whole input.
inline std::uint16_t calcCRC16(std::span<const std::uint8_t> data) { return crc16(data); }

}  // namespace ts::ofd
