// The serial transport: one port held open from Connect to Disconnect, the
// command in a frame (serial_frame.h), the answer read up to its end byte.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/link/transport.h"
#include "driver/trace/wire_tap.h"

namespace ts::driver {

class SerialPort;

class SerialTransport final : public Transport {
public:
    SerialTransport(std::string portName, int32_t baudRate, WireTap tap = {});
    ~SerialTransport() override;
    SerialTransport(const SerialTransport&) = delete;
    SerialTransport& operator=(const SerialTransport&) = delete;

    Error open() override;
    // Opens the port when it is closed.
    Error ready() override { return open(); }
    void close() override;
    Result<Bytes> exchange(const Bytes& command, std::chrono::milliseconds timeout) override;
    // A frame that could not be written, or that the register refused (a
    // noisy line garbles it), is tried once more on a reopened port.
    int attempts() const override { return 2; }

private:
    std::string portName_;
    int32_t baudRate_;
    WireTap tap_;
    std::unique_ptr<SerialPort> port_;
};

}  // namespace ts::driver
