/*
 * Builds the transport for a Config. A wire tap is attached only when the Config carries a trace,
 * and the connection type then picks the serial or the TCP transport. Any other type gets a
 * transport whose open and exchange both fail with the same message.
 */
#include "driver/link/transport.h"

#include <string>

#include "driver/device_link.h"
#include "driver/link/serial_transport.h"
#include "driver/link/tcp_transport.h"
#include "driver/trace/wire_tap.h"

namespace ts::driver {
namespace {

// A connection type the program does not know: connecting and every command
// fail with the same words, and nothing is sent.
class UnknownTransport final : public Transport {
public:
    explicit UnknownTransport(int32_t type) : error_("неизвестный тип подключения: " + std::to_string(type)) {}

    Error open() override { return error_; }
    // ready reports nothing, so a command's failure comes from exchange, worded as the failed
    // open.
    Error ready() override { return {}; }
    void close() override {}
    Result<Bytes> exchange(const Bytes&, std::chrono::milliseconds) override {
        // kErrorNotSent says the command never left, so nothing reached the device.
        return Error(error_.message(), kErrorNotSent);
    }
    int attempts() const override { return 1; }

private:
    Error error_;
};

}  // namespace

std::unique_ptr<Transport> makeTransport(const Config& config) {
    WireTap tap;
    if (config.trace) tap = WireTap{config.trace, linkName(config)};
    switch (config.ConnectionType) {
        case kConnectionSerial:
            return std::make_unique<SerialTransport>(config.ComName, config.BaudRate, std::move(tap));
        case kConnectionTcp:
            // The Config's Timeout, in milliseconds, becomes the dial timeout that open's probe
            // uses.
            return std::make_unique<TcpTransport>(config.IPAddress, config.TCPPort,
                                                  std::chrono::milliseconds(config.Timeout), std::move(tap));
        default:
            return std::make_unique<UnknownTransport>(config.ConnectionType);
    }
}

}  // namespace ts::driver
