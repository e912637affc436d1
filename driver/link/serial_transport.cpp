#include "driver/link/serial_transport.h"

#include "driver/device_link.h"
#include "driver/serial_frame.h"
#include "driver/serial_port.h"

namespace ts::driver {
namespace {

// A serial device may fall silent for this many read time-outs, counted from
// the last byte it sent: long enough for a printed report, short enough that
// a silent device gives up.
constexpr int kSerialSilenceFactor = 5;

}  // namespace

SerialTransport::SerialTransport(std::string portName, int32_t baudRate, WireTap tap)
    : portName_(std::move(portName)), baudRate_(baudRate), tap_(std::move(tap)) {}

SerialTransport::~SerialTransport() = default;

Error SerialTransport::open() {
    if (port_) return {};
    auto opened = SerialPort::open(portName_, baudRate_);
    if (!opened.ok()) return Error::wrap("ошибка открытия COM-порта", opened.error());
    port_ = std::move(opened.value());
    return {};
}

void SerialTransport::close() {
    if (!port_) return;
    port_->close();
    port_.reset();
}

Result<Bytes> SerialTransport::exchange(const Bytes& command, std::chrono::milliseconds timeout) {
    if (!port_) return Error("COM-порт не открыт", kErrorNotSent);
    const Bytes frame = buildSerialFrame(command);
    // A late answer to an earlier command must not pass for this one's.
    port_->discardInput();
    if (Error err = port_->write(frame.data(), frame.size())) return Error(err.message(), kErrorNotSent);
    tap_.sent(frame.data(), frame.size());
    return readSerialAnswer(*port_, timeout, timeout * kSerialSilenceFactor, tap_);
}

}  // namespace ts::driver
