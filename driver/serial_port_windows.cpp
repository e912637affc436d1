// asio's Windows serial port is CreateFile on "\\.\COMn" (it adds the prefix
// that COM10 and above need), a DCB of the options set in SerialPort::open,
// COMMTIMEOUTS for its overlapped ReadFile and WriteFile. A port another
// program holds fails to open with ERROR_ACCESS_DENIED, which
// driver/port_access.cpp says as "порт … занят другой программой".
#include "driver/serial_port.h"  // asio's headers bring winsock2.h and windows.h in their order

namespace ts::driver {

void SerialPort::raiseModemLines() {
    ::EscapeCommFunction(port_.native_handle(), SETDTR);
    ::EscapeCommFunction(port_.native_handle(), SETRTS);
}

void SerialPort::discardInput() { ::PurgeComm(port_.native_handle(), PURGE_RXCLEAR); }

void SerialPort::discardBoth() { ::PurgeComm(port_.native_handle(), PURGE_RXCLEAR | PURGE_TXCLEAR); }

}  // namespace ts::driver
