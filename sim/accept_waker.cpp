#include "sim/accept_waker.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <thread>

namespace ts::sim {

AcceptWaker::AcceptWaker() : eventFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (eventFd_ < 0) {
        // Without it no accept loop could ever be stopped.
        std::perror("eventfd");
        std::abort();
    }
}

AcceptWaker::~AcceptWaker() { ::close(eventFd_); }

void AcceptWaker::wake() {
    const std::uint64_t one = 1;
    // The counter only grows, so the descriptor stays readable: every later
    // accept() sees the wake too. A full counter is readable as well.
    [[maybe_unused]] const auto written = ::write(eventFd_, &one, sizeof one);
}

bool AcceptWaker::accept(asio::ip::tcp::acceptor& acceptor, asio::ip::tcp::socket& socket) {
    asio::error_code ec;
    // A peer that gives up between poll() and accept() must not leave the
    // thread blocked where wake() cannot reach it.
    acceptor.non_blocking(true, ec);
    if (ec) return false;
    for (;;) {
        pollfd fds[2] = {{acceptor.native_handle(), POLLIN, 0}, {eventFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (fds[1].revents != 0) return false;
        if ((fds[0].revents & POLLNVAL) != 0) return false;
        acceptor.accept(socket, ec);
        if (!ec) return true;
        if (ec == asio::error::would_block || ec == asio::error::try_again ||
            ec == asio::error::connection_aborted || ec == asio::error::interrupted) {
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
