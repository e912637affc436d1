/*
 * Open only proves the device accepts a connection, then hangs up; each exchange dials afresh
 * through tcpExchange with the stored host, port and tap.
 */
#include "driver/link/tcp_transport.h"

#include "driver/tcp_exchange.h"

namespace ts::driver {

Error TcpTransport::open() {
    Error err = probeTcp(host_, port_, dialTimeout_);
    if (err) return Error::wrap("ошибка подключения TCP", err);
    return {};
}

Result<Bytes> TcpTransport::exchange(const Bytes& command, std::chrono::milliseconds timeout) {
    return tcpExchange(host_, port_, command, timeout, tap_);
}

}  // namespace ts::driver
