// The serial frame of a command: STX, length (2 bytes, LSB first), payload,
// ETX, and a check byte that is the XOR of every byte before it.
#pragma once

#include <chrono>
#include <cstdint>

#include "common/error.h"
#include "driver/records.h"

namespace ts::driver {

class SerialPort;

inline constexpr uint8_t kSTX = 0x02;
inline constexpr uint8_t kETX = 0x03;

Bytes buildSerialFrame(const Bytes& payload);
uint8_t xorCheckByte(const uint8_t* data, size_t size);

// Reads one answer. A bare answer ("<...>" up to ETX, then the check byte)
// loses any bytes ahead of its first "<"; a framed answer (STX, length,
// payload, ETX, check byte) is read by its length and handed on as the payload.
// Each read waits at most `readTimeout`; the whole answer must arrive within
// `overallLimit`, so a silent device cannot hold the link for ever.
Result<Bytes> readSerialAnswer(SerialPort& port, std::chrono::milliseconds readTimeout,
                               std::chrono::milliseconds overallLimit);

}  // namespace ts::driver
