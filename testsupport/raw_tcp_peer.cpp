/*
 * Runs a loopback listener on its own thread, serving one connection at a time. Each accepted
 * socket is counted, handed to the test's behaviour, then closed. The destructor wakes the blocked
 * accept so that the thread returns and can be joined.
 */
#include "testsupport/raw_tcp_peer.h"

namespace ts::testsupport {

using asio::ip::tcp;

RawTcpPeer::RawTcpPeer(Behaviour behaviour, bool ipv6)
    : acceptor_(io_, tcp::endpoint(asio::ip::make_address(ipv6 ? "::1" : "127.0.0.1"), 0)),
      behaviour_(std::move(behaviour)) {
    // The port is read back after binding to port 0, which lets the system pick a free one.
    port_ = acceptor_.local_endpoint().port();
    thread_ = std::thread([this] {
        for (;;) {
            asio::error_code ec;
            tcp::socket socket(io_);
            if (!acceptWaker_.accept(acceptor_, socket)) return;
            ++connections_;
            behaviour_(socket);
            socket.close(ec);
        }
    });
}

RawTcpPeer::~RawTcpPeer() {
    acceptWaker_.wake();
    if (thread_.joinable()) thread_.join();
}

std::string RawTcpPeer::readCommand(tcp::socket& socket) {
    std::string received;
    char buf[2048];
    for (;;) {
        asio::error_code ec;
        const size_t n = socket.read_some(asio::buffer(buf), ec);
        // On a read error or a closed connection, whatever arrived so far is returned.
        if (ec) return received;
        received.append(buf, n);
        // A read ending in 0x17 means more blocks follow, so the loop reads again; any other last
        // byte ends the command.
        if (buf[n - 1] != 0x17) return received;
    }
}

bool ipv6LoopbackAvailable() {
    asio::io_context io;
    asio::error_code ec;
    tcp::acceptor a(io);
    a.open(tcp::v6(), ec);
    if (!ec) a.bind(tcp::endpoint(asio::ip::make_address("::1"), 0), ec);
    return !ec;
}

int closedLoopbackPort() {
    asio::io_context io;
    // The probe binds a free port and closes when the function returns, leaving nothing listening
    // there.
    tcp::acceptor probe(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return probe.local_endpoint().port();
}

}  // namespace ts::testsupport
