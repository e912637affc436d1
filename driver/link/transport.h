// How the bytes of one command reach the device and its answer comes back:
// a serial port held open, or a TCP connection per command. The link chooses
// one from the Config once and speaks through it; the lock, the traffic log,
// the encoding, the error answers and the "sent only once" rule stay with
// the link (device_link.h).
#pragma once

#include <chrono>
#include <memory>

#include "common/error.h"
#include "driver/config.h"
#include "driver/records.h"

namespace ts::driver {

class Transport {
public:
    virtual ~Transport() = default;

    // Connect: opens the serial port (an open one is kept), or proves that
    // the TCP device accepts a connection. The error says what failed.
    virtual Error open() = 0;
    // Before each attempt at a command: whatever an exchange needs and is not
    // open yet is opened (a serial port closed by Disconnect or a failed
    // attempt). Nothing is sent.
    virtual Error ready() = 0;
    // Closes what is held open; waits for nothing and always succeeds.
    virtual void close() = 0;

    // One command, already in Windows-1251, out and its answer back, as the
    // device sent it without the transport's own bytes, within `timeout` (the
    // Config's). A command that never left fails with kErrorNotSent; a
    // failure after it left keeps its kind (0 when the transport has no
    // better word for it: the link then counts the answer as lost).
    virtual Result<Bytes> exchange(const Bytes& command, std::chrono::milliseconds timeout) = 0;

    // How many times a command that never left or that the device refused
    // may be tried, the first included. The link sends a command that is not
    // safe to repeat once whatever this says.
    virtual int attempts() const = 0;
};

// The transport of the Config's connection type. A type the program does not
// know gets one whose every step fails with "неизвестный тип подключения: N".
std::unique_ptr<Transport> makeTransport(const Config& config);

}  // namespace ts::driver
