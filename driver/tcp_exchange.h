// One command over TCP: a fresh connection per exchange.
#pragma once

#include <chrono>
#include <string>

#include "common/error.h"
#include "driver/answer_end.h"
#include "driver/records.h"
#include "driver/trace/wire_tap.h"

namespace ts::driver {

inline constexpr size_t kTcpBlockSize = 535;
inline constexpr uint8_t kBlockSeparator = 0x17;

// Opens and closes a connection within `timeout`: proves the device listens.
Error probeTcp(const std::string& host, int32_t port, std::chrono::milliseconds timeout);

// Dial within `timeout`, then write the command in 535-byte blocks with 0x17
// between them and read the answer up to its end (see answer_end.h), all
// before one deadline `timeout` after the connection opened. An answer longer
// than kMaxAnswerSize fails. A connection that cannot be made fails with the
// kind kErrorNotSent: the command never left. The tap hears the command's
// bytes once they are all written (separators included) and every chunk a
// read returns.
Result<Bytes> tcpExchange(const std::string& host, int32_t port, const Bytes& command,
                          std::chrono::milliseconds timeout, const WireTap& tap = {});

}  // namespace ts::driver
