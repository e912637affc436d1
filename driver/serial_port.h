// A serial port opened 8N1 without flow control, with a per-read time-out.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include <asio.hpp>

#include "common/error.h"
#include "driver/port_access.h"

namespace ts::driver {

class SerialPort {
public:
    // Any name the platform has: COM9 on Windows; /dev/ttyUSB0, /dev/ttyS0 or a
    // pseudo-terminal on Linux. DTR and RTS are raised where the port has them.
    // A port whose lock file in `lockDir` names a running program is left
    // alone; access refused or a busy port is said in words a user can act on
    // (driver/port_access.h).
    static Result<std::unique_ptr<SerialPort>> open(const std::string& name, int32_t baudRate,
                                                    const std::string& lockDir = kSerialLockDir);

    // Hands the bytes to the system; they may still be on their way out.
    Error write(const uint8_t* data, size_t size);
    // Waits until every byte written has left the port.
    Error drainOutput();
    // Drops whatever arrived and was not read yet.
    Error discardInput();
    // Up to `size` bytes; 0 when nothing arrived within `timeout`.
    Result<size_t> readSome(uint8_t* data, size_t size, std::chrono::milliseconds timeout);
    void close();

private:
    SerialPort() : port_(io_), timer_(io_) {}
    // The system's own calls (serial_port_posix.cpp, serial_port_windows.cpp),
    // with drainOutput and discardInput; asio opens the port, sets 8N1 and
    // the speed, reads and writes on both.
    void raiseModemLines();
    void discardBoth();  // input not read and output not sent

    asio::io_context io_;
    asio::serial_port port_;
    asio::steady_timer timer_;
};

}  // namespace ts::driver
