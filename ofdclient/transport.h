// Delivery of one message to an OFD server over a fresh TCP connection.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/error.h"
#include "ofdclient/config.h"
#include "ofdclient/context.h"

namespace ts::ofd {

class Transport {
public:
    virtual ~Transport() = default;
    virtual Error Close() = 0;
    // Writes the message and returns the one answer message (header and body).
    virtual Result<std::vector<std::uint8_t>> Send(const Context& ctx, const std::string& address,
                                                   std::span<const std::uint8_t> message) = 0;
};

// Opens a connection per Send (with retries and pauses), writes the message,
// reads exactly the 30-byte answer header and the body it announces, and
// closes the connection on every way out. Not for concurrent use.
class TCPTransport : public Transport {
public:
    TCPTransport(std::chrono::milliseconds timeout, int retryCount, std::chrono::milliseconds retryDelay,
                 LineLogger logger);
    ~TCPTransport() override;

    Error Close() override;
    Result<std::vector<std::uint8_t>> Send(const Context& ctx, const std::string& address,
                                           std::span<const std::uint8_t> message) override;
    // Sends a 30-byte ping message (FFD 1.2, CRC over the header) and drops the answer.
    Error Ping(const Context& ctx, const std::string& address, const std::string& fnNumber);

private:
    struct Io;
    Error connectOnce(const Context& ctx, const std::string& address);
    Result<std::vector<std::uint8_t>> exchange(const Context& ctx, std::span<const std::uint8_t> message);
    void log(const std::string& line) const;

    std::unique_ptr<Io> io_;  // the io_context and `conn`, the connection of the exchange in progress
    std::chrono::milliseconds timeout_;
    int retryCount_;
    std::chrono::milliseconds retryDelay_;
    LineLogger logger_;
};

}  // namespace ts::ofd
