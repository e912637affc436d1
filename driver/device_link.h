// The link to one device: connecting, the command lock, the serial retry, the
// serial frame and the TCP exchange, and the detection of error answers.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "common/error.h"
#include "driver/config.h"
#include "driver/records.h"

namespace ts::driver {

class SerialPort;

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
    // Closes the serial port; always succeeds, waits for a command in progress.
    Error Disconnect();

    // One command, answer in Windows-1251 as received. Logs ">> TX"/"<< RX".
    Result<Bytes> sendCommand(const std::string& command);
    // The same without the ">> TX"/"<< RX" lines (the background power poll).
    Result<Bytes> sendCommandSilent(const std::string& command);

private:
    Error connectLocked();
    Result<Bytes> send(const std::string& command, bool logTraffic);
    Result<Bytes> performExchange(const std::string& command, bool logTraffic);
    void log(const std::string& line) const;

    Config config_;
    std::mutex mu_;
    std::unique_ptr<SerialPort> port_;
};

}  // namespace ts::driver
