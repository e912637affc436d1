// The serial frame of a command: STX, length (2 bytes, LSB first), payload,
// ETX, and a check byte that is the XOR of every byte before it.
#pragma once

#include <chrono>
#include <cstdint>

#include "common/error.h"
#include "common/error_kinds.h"
#include "driver/records.h"
#include "driver/trace/wire_tap.h"

namespace ts::driver {

class SerialPort;

inline constexpr uint8_t kSTX = 0x02;
inline constexpr uint8_t kETX = 0x03;

Bytes buildSerialFrame(const Bytes& payload);
uint8_t xorCheckByte(const uint8_t* data, size_t size);

// The whole answer, from the command to its check byte, must arrive within
// this many read time-outs (30 s with the default 3000 ms), however steadily
// the device talks: a device that trickles bytes without ever ending its
// answer cannot hold the link until the size cap.
inline constexpr int kSerialAnswerTotalFactor = 10;
std::chrono::milliseconds serialAnswerDeadline(std::chrono::milliseconds readTimeout);

// Reads one answer up to the first ETX and the check byte after it. A bare
// answer loses any bytes ahead of its first "<"; a framed answer (STX, length,
// payload, ETX, check byte) is handed on as its payload. Each read waits at
// most `readTimeout`; the device may stay silent at most `silenceLimit` since
// the last byte it sent (or since the command), so a slow report still
// arrives and a silent device cannot hold the link for ever; and the whole
// answer must be in by serialAnswerDeadline(readTimeout). Both limits fail
// with kErrorNoAnswer: the device may have had the command. The tap hears
// every chunk a read returns, as it returns it.
Result<Bytes> readSerialAnswer(SerialPort& port, std::chrono::milliseconds readTimeout,
                               std::chrono::milliseconds silenceLimit, const WireTap& tap = {});

}  // namespace ts::driver
