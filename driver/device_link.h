// The link to one device: the command lock, the traffic log, the encoding, the
// retry and the detection of error answers, over the transport its Config
// names (driver/link/: a serial port or TCP).
//
// A command is tried a second time only where the transport allows it (the
// serial port does, TCP does not), after 200 ms on a closed and reopened port,
// with the log line "Ошибка COM-порта (…). Повтор...", when the first attempt
// failed before the command left (the port would not open, the frame could not
// be written) or the device refused it with an error answer (a frame garbled
// on a noisy line is answered with an error). A command whose answer timed out,
// was cut or lost is not sent again: the device may have carried it out, and a
// silent device would only double the wait. A command that is not safe to send
// twice (once_only.h: fiscal documents among them) is sent exactly once,
// whatever the failure.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "common/error.h"
#include "common/error_kinds.h"
#include "driver/config.h"
#include "driver/once_only.h"
#include "driver/records.h"

namespace ts::driver {

class Transport;

// True when the device may have carried out the command although the link
// returned this error: the answer was lost, never came, or outgrew the limit.
// A device's error answer and a command that never left are false.
bool commandMayHaveRun(const Error& error);

class DeviceLink {
public:
    // Copies the config; BaudRate 0 becomes 115200 and Timeout 0 becomes 3000 ms.
    explicit DeviceLink(Config config);
    ~DeviceLink();
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    const Config& config() const { return config_; }

    // Opens the serial port, or proves that the TCP device accepts connections.
    Error Connect();
    // Closes the serial port (a TCP link holds nothing open); always succeeds,
    // waits for a command in progress.
    Error Disconnect();

    // One command, answer in Windows-1251 as received. Logs ">> TX"/"<< RX".
    Result<Bytes> sendCommand(const std::string& command);
    // The same without the ">> TX"/"<< RX" lines (the background power poll).
    // The trace still records it: a replay must see every command.
    Result<Bytes> sendCommandSilent(const std::string& command);

private:
    Result<Bytes> send(const std::string& command, bool logTraffic);
    // The device's answer as it came, an error answer included; the error is the link's.
    Result<Bytes> performExchange(const std::string& command, bool logTraffic);
    // The device's error answer as an error, logged; no error for any other answer.
    Error refusalOf(const Bytes& answer) const;
    void log(const std::string& line) const;
    void traceFailure(const Error& error) const;

    Config config_;
    std::string linkName_;  // as the trace names the link
    std::mutex mu_;
    std::unique_ptr<Transport> transport_;  // chosen once from config_
};

}  // namespace ts::driver
