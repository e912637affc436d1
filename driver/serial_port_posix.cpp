#include <sys/ioctl.h>
#include <termios.h>

#include "driver/serial_port.h"

namespace ts::driver {

void SerialPort::raiseModemLines() {
    // A pseudo-terminal has no modem lines and refuses this: go on without them.
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)::ioctl(port_.native_handle(), TIOCMBIS, &lines);
}

void SerialPort::discardInput() { ::tcflush(port_.native_handle(), TCIFLUSH); }

void SerialPort::discardBoth() { ::tcflush(port_.native_handle(), TCIOFLUSH); }

}  // namespace ts::driver
