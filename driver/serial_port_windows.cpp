// asio's Windows serial port is CreateFile on "\\.\COMn" (it adds the prefix
// that COM10 and above need), a DCB of the options set in SerialPort::open,
// COMMTIMEOUTS for its overlapped ReadFile and WriteFile. A port another
// program holds fails to open with ERROR_ACCESS_DENIED, which
// driver/port_access.cpp says as "порт … занят другой программой".
#include "driver/serial_port.h"  // asio's headers bring winsock2.h and windows.h in their order

#include "common/system_error_text.h"

namespace ts::driver {
namespace {

Error lastError(const char* call) {
    const auto code = static_cast<int>(::GetLastError());
    return Error(std::string(call) + ": " + systemErrorText(std::error_code(code, std::system_category())));
}

}  // namespace

void SerialPort::raiseModemLines() {
    ::EscapeCommFunction(port_.native_handle(), SETDTR);
    ::EscapeCommFunction(port_.native_handle(), SETRTS);
}

// On the handle asio holds: its reads are overlapped ReadFile calls that keep
// no bytes of their own between reads.
Error SerialPort::discardInput() {
    if (!::PurgeComm(port_.native_handle(), PURGE_RXCLEAR)) return lastError("PurgeComm");
    return {};
}

// A serial driver completes FlushFileBuffers once its transmit queue is empty.
Error SerialPort::drainOutput() {
    if (!::FlushFileBuffers(port_.native_handle())) return lastError("FlushFileBuffers");
    return {};
}

void SerialPort::discardBoth() { ::PurgeComm(port_.native_handle(), PURGE_RXCLEAR | PURGE_TXCLEAR); }

}  // namespace ts::driver
