#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>

#include "common/system_error_text.h"
#include "driver/serial_port.h"

namespace ts::driver {
namespace {

Error lastError(const char* call) {
    return Error(std::string(call) + ": " + systemErrorText(std::error_code(errno, std::system_category())));
}

}  // namespace

void SerialPort::raiseModemLines() {
    // A pseudo-terminal has no modem lines and refuses this: go on without them.
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)::ioctl(port_.native_handle(), TIOCMBIS, &lines);
}

// On the descriptor asio holds: asio keeps no bytes of its own between reads.
Error SerialPort::discardInput() {
    if (::tcflush(port_.native_handle(), TCIFLUSH) != 0) return lastError("tcflush");
    return {};
}

Error SerialPort::drainOutput() {
    while (::tcdrain(port_.native_handle()) != 0) {
        if (errno != EINTR) return lastError("tcdrain");
    }
    return {};
}

void SerialPort::discardBoth() { ::tcflush(port_.native_handle(), TCIOFLUSH); }

}  // namespace ts::driver
