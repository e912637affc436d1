#include "sim/accept_waker.h"

#include <chrono>
#include <thread>

namespace ts::sim {

bool AcceptWaker::accept(asio::ip::tcp::acceptor& acceptor, asio::ip::tcp::socket& socket) {
    asio::error_code ec;
    // A peer that gives up between the wait and accept() must not leave the
    // thread blocked where wake() cannot reach it.
    acceptor.non_blocking(true, ec);
    if (ec) return false;
    for (;;) {
        const Ready ready = waitReady(acceptor);
        if (ready != Ready::Connection) return false;
        acceptor.accept(socket, ec);
        if (!ec) return true;
        if (ec == asio::error::would_block || ec == asio::error::try_again ||
            ec == asio::error::connection_aborted || ec == asio::error::connection_reset ||
            ec == asio::error::interrupted) {
            continue;
        }
        if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
            ec == asio::error::no_memory) {
            // Out of descriptors or memory for now: wait for connections to end.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        return false;
    }
}

}  // namespace ts::sim
