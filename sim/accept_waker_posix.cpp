#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "sim/accept_waker.h"

namespace ts::sim {

AcceptWaker::AcceptWaker() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (wake_ < 0) {
        // Without it no accept loop could ever be stopped.
        std::perror("eventfd");
        std::abort();
    }
}

AcceptWaker::~AcceptWaker() { ::close(static_cast<int>(wake_)); }

void AcceptWaker::wake() {
    const std::uint64_t one = 1;
    // The counter only grows, so the descriptor stays readable: every later
    // accept() sees the wake too. A full counter is readable as well.
    [[maybe_unused]] const auto written = ::write(static_cast<int>(wake_), &one, sizeof one);
}

AcceptWaker::Ready AcceptWaker::waitReady(asio::ip::tcp::acceptor& acceptor) {
    for (;;) {
        pollfd fds[2] = {{acceptor.native_handle(), POLLIN, 0}, {static_cast<int>(wake_), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return Ready::Failed;
        }
        if (fds[1].revents != 0) return Ready::Woken;
        if ((fds[0].revents & POLLNVAL) != 0) return Ready::Failed;
        return Ready::Connection;
    }
}

}  // namespace ts::sim
