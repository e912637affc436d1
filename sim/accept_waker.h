// Lets one thread stop another that blocks accepting connections. The
// listening socket stays with the accepting thread: asio objects must not be
// used from two threads at once, so the stopping thread only writes to an
// eventfd that the accepting thread polls beside the socket.
#pragma once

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
    int eventFd_ = -1;
};

}  // namespace ts::sim
