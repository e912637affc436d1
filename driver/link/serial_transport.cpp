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

// Only the answer to this command is taken for it. Whatever arrived before
// the command is dropped first (a late answer to an earlier command that
// timed out). What arrives while the frame goes out, which a long frame at a
// low speed takes seconds to do, is dropped too: the frame goes out without
// its check byte, the link waits until that has left and drops the input
// again, then sends the check byte. The register answers nothing before the
// check byte, so this drop cannot take any part of the answer, however
// quickly the register answers (a register on a pseudo-terminal answers within
// microseconds; dropping the input after the whole frame would race it).
Result<Bytes> SerialTransport::exchange(const Bytes& command, std::chrono::milliseconds timeout) {
    if (!port_) return Error("COM-порт не открыт", kErrorNotSent);
    const Bytes frame = buildSerialFrame(command);
    const size_t body = frame.size() - 1;
    Error failed = port_->discardInput();
    if (!failed) failed = port_->write(frame.data(), body);
    if (!failed) failed = port_->drainOutput();
    if (!failed) failed = port_->discardInput();
    if (!failed) failed = port_->write(frame.data() + body, 1);
    // Without its check byte a frame is no command: the register carries out nothing.
    if (failed) return Error(failed.message(), kErrorNotSent);
    tap_.sent(frame.data(), frame.size());
    return readSerialAnswer(*port_, timeout, timeout * kSerialSilenceFactor, tap_);
}

}  // namespace ts::driver
