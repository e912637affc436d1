// A loopback TCP peer whose behaviour per connection is a test's own code,
// for checking bytes on the wire and odd endings (silence, early close).
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include <asio.hpp>

#include "sim/accept_waker.h"

namespace ts::testsupport {

class RawTcpPeer {
public:
    using Behaviour = std::function<void(asio::ip::tcp::socket&)>;

    // Listens on 127.0.0.1 (or ::1 with `ipv6`), a free port.
    explicit RawTcpPeer(Behaviour behaviour, bool ipv6 = false);
    ~RawTcpPeer();

    int port() const { return port_; }
    int connections() const { return connections_.load(); }

    // Reads until the peer has sent a whole command: stops when a read does
    // not end with the 0x17 block separator. Returns every byte received.
    static std::string readCommand(asio::ip::tcp::socket& socket);

private:
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;  // used by the serving thread only while it runs
    sim::AcceptWaker acceptWaker_;
    Behaviour behaviour_;
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::thread thread_;
};

// True when ::1 can be bound here.
bool ipv6LoopbackAvailable();

// A 127.0.0.1 port nothing listens on: connections to it are refused.
int closedLoopbackPort();

}  // namespace ts::testsupport
