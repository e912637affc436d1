// Lets one thread stop another that blocks accepting connections. The
// listening socket stays with the accepting thread: asio objects must not be
// used from two threads at once, so the stopping thread only writes to an
// eventfd (on Windows: sends a datagram to a loopback UDP socket) that the
// accepting thread polls beside the socket.
#pragma once

#include <cstdint>

#include <asio.hpp>

namespace ts::sim {

class AcceptWaker {
public:
    AcceptWaker();
    ~AcceptWaker();
    AcceptWaker(const AcceptWaker&) = delete;
    AcceptWaker& operator=(const AcceptWaker&) = delete;

    // Waits for the next connection and accepts it into `socket`. False once
    // wake() was called, or when the listening socket failed for good.
    bool accept(asio::ip::tcp::acceptor& acceptor, asio::ip::tcp::socket& socket);
    // From any thread: accept() returns false now and from then on. The
    // caller joins the accepting thread before it closes the acceptor.
    void wake();

private:
    enum class Ready { Connection, Woken, Failed };
    // Blocks until the listening socket has a connection waiting or wake()
    // was called; the one part each system does its own way.
    Ready waitReady(asio::ip::tcp::acceptor& acceptor);

    // The eventfd, or the UDP socket on Windows.
    std::intptr_t wake_ = -1;
};

}  // namespace ts::sim
