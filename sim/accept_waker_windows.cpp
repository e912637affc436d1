#include "sim/accept_waker.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>

namespace ts::sim {
namespace {

SOCKET socketOf(std::intptr_t wake) { return static_cast<SOCKET>(wake); }

}  // namespace

// A UDP socket bound to a free loopback port. wake() sends it one datagram,
// which nobody reads: the socket stays readable, so every later accept()
// sees the wake too. Sending on a socket from another thread is safe; only
// the asio objects are not.
AcceptWaker::AcceptWaker() {
    // asio's headers have started Winsock for every file that includes them.
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s == INVALID_SOCKET || ::bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        // Without it no accept loop could ever be stopped.
        std::fprintf(stderr, "AcceptWaker: UDP socket: %d\n", ::WSAGetLastError());
        std::abort();
    }
    wake_ = static_cast<std::intptr_t>(s);
}

AcceptWaker::~AcceptWaker() { ::closesocket(socketOf(wake_)); }

void AcceptWaker::wake() {
    sockaddr_in self{};
    int size = sizeof self;
    ::getsockname(socketOf(wake_), reinterpret_cast<sockaddr*>(&self), &size);
    const char one = 1;
    (void)::sendto(socketOf(wake_), &one, 1, 0, reinterpret_cast<const sockaddr*>(&self), size);  // loopback: not lost
}

AcceptWaker::Ready AcceptWaker::waitReady(asio::ip::tcp::acceptor& acceptor) {
    for (;;) {
        WSAPOLLFD fds[2] = {{acceptor.native_handle(), POLLRDNORM, 0}, {socketOf(wake_), POLLRDNORM, 0}};
        if (::WSAPoll(fds, 2, -1) == SOCKET_ERROR) {
            if (::WSAGetLastError() == WSAEINTR) continue;
            return Ready::Failed;
        }
        if (fds[1].revents != 0) return Ready::Woken;
        if ((fds[0].revents & POLLNVAL) != 0) return Ready::Failed;
        return Ready::Connection;
    }
}

}  // namespace ts::sim
