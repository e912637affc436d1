/*
 * Opens and configures a serial port through asio and gives it writes and reads bounded by a
 * time-out. open checks the lock file, sets the speed and 8N1 without flow control, raises the
 * modem lines and discards stale bytes. readSome races one read against one timer on the port's
 * own io_context, and whichever finishes first cancels the other.
 */
#include "driver/serial_port.h"

#include "common/system_error_text.h"

namespace ts::driver {

Result<std::unique_ptr<SerialPort>> SerialPort::open(const std::string& name, int32_t baudRate,
                                                     const std::string& lockDir) {
    if (auto holder = lockFileHolder(name, lockDir)) return portBusyError(name, holder);
    std::unique_ptr<SerialPort> port(new SerialPort());
    asio::error_code ec;
    port->port_.open(name, ec);
    if (ec) return portOpenError(name, ec.value(), systemErrorText(ec));
    using asio::serial_port_base;
    // A failed option closes the port before the error returns, and the text carries the ec of the
    // option just tried.
    const auto fail = [&](const char* what) {
        asio::error_code ignored;
        port->port_.close(ignored);
        return Error(std::string(what) + " " + name + ": " + systemErrorText(ec));
    };
    port->port_.set_option(serial_port_base::baud_rate(static_cast<unsigned>(baudRate)), ec);
    if (ec) return fail("set baud rate");
    port->port_.set_option(serial_port_base::character_size(8), ec);
    if (ec) return fail("set character size");
    port->port_.set_option(serial_port_base::parity(serial_port_base::parity::none), ec);
    if (ec) return fail("set parity");
    port->port_.set_option(serial_port_base::stop_bits(serial_port_base::stop_bits::one), ec);
    if (ec) return fail("set stop bits");
    port->port_.set_option(serial_port_base::flow_control(serial_port_base::flow_control::none), ec);
    if (ec) return fail("set flow control");
    port->raiseModemLines();
    // Whatever a device said before we opened the port answers no command of ours.
    port->discardBoth();
    return port;
}

Error SerialPort::write(const uint8_t* data, size_t size) {
    asio::error_code ec;
    asio::write(port_, asio::buffer(data, size), ec);
    if (ec) return Error("write: " + systemErrorText(ec));
    return {};
}

Result<size_t> SerialPort::readSome(uint8_t* data, size_t size, std::chrono::milliseconds timeout) {
    size_t received = 0;
    asio::error_code readError;
    bool finished = false;
    bool timedOut = false;
    // The previous run returned once it ran out of work. Without restart, this run would return at
    // once.
    io_.restart();
    port_.async_read_some(asio::buffer(data, size), [&](const asio::error_code& ec, size_t n) {
        readError = ec;
        received = n;
        finished = true;
        // The timer's handler then sees operation_aborted and leaves the port alone.
        timer_.cancel();
    });
    timer_.expires_after(timeout);
    timer_.async_wait([&](const asio::error_code& ec) {
        if (!ec && !finished) {
            timedOut = true;
            asio::error_code ignored;
            port_.cancel(ignored);
        }
    });
    io_.run();
    // A read cancelled by the timer means zero bytes, not an error. A read that completed just as
    // the timer fired still returns its count.
    if (timedOut && readError == asio::error::operation_aborted) return size_t{0};
    if (readError) return Error("read: " + systemErrorText(readError));
    return received;
}

void SerialPort::close() {
    asio::error_code ignored;
    port_.close(ignored);
}

}  // namespace ts::driver
