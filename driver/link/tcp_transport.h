// The TCP transport: a connection of its own for every command (tcp_exchange.h);
// nothing is held between commands.
#pragma once

#include <cstdint>
#include <string>

#include "driver/link/transport.h"
#include "driver/trace/wire_tap.h"

namespace ts::driver {

class TcpTransport final : public Transport {
public:
    TcpTransport(std::string host, int32_t port, std::chrono::milliseconds dialTimeout, WireTap tap = {})
        : host_(std::move(host)), port_(port), dialTimeout_(dialTimeout), tap_(std::move(tap)) {}

    // Dials and hangs up at once: the device listens.
    Error open() override;
    // Each exchange dials its own connection.
    Error ready() override { return {}; }
    void close() override {}
    Result<Bytes> exchange(const Bytes& command, std::chrono::milliseconds timeout) override;
    // A connection that cannot be made now will hardly be made a moment later,
    // and a second dial would double the wait; TCP delivers the command's
    // bytes intact, so a refusal is the register's answer to the command itself.
    int attempts() const override { return 1; }

private:
    std::string host_;
    int32_t port_;
    std::chrono::milliseconds dialTimeout_;
    WireTap tap_;
};

}  // namespace ts::driver
