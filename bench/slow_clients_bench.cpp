// The simulated register against many slow clients: each sends most of a long
// command at once and then one byte now and then, never finishing it. Prints
// the process's peak resident memory, the unfinished command bytes held at
// their peak and how many connections are still open at the end, with the
// simulator's bounds (the default) or without them (--unbounded, as before
// they existed).
//
//   bench_slow_clients [--clients 300] [--bytes 1048000] [--pace-ms 20000] [--seconds 75] [--unbounded]
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "sim/register.h"
#include "sim/tcp_server.h"

namespace {

using Clock = std::chrono::steady_clock;

long residentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// False once the server has closed the connection.
bool sendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int clients = 300;
    size_t bytes = 1048000;  // just under the longest command the register takes
    long paceMs = 20000;
    long seconds = 75;       // past the 60 s limits
    bool unbounded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto next = [&] { return i + 1 < argc ? std::stol(argv[++i]) : 0; };
        if (a == "--clients") clients = static_cast<int>(next());
        else if (a == "--bytes") bytes = static_cast<size_t>(next());
        else if (a == "--pace-ms") paceMs = next();
        else if (a == "--seconds") seconds = next();
        else if (a == "--unbounded") unbounded = true;
        else {
            std::fprintf(stderr, "bench_slow_clients: unknown option %s\n", a.c_str());
            return 2;
        }
    }

    ts::sim::SimRegister reg;
    ts::sim::LinkFaults faults;
    auto loop = std::make_shared<ts::sim::ServerLoop>();
    ts::sim::TcpServer server(reg, faults, loop);
    if (unbounded) {
        loop->commandBudget().setLimit(std::numeric_limits<size_t>::max());
        server.setCommandTimeLimit(std::chrono::hours(24));
    }
    if (ts::Error err = server.start("127.0.0.1", 0)) {
        std::fprintf(stderr, "bench_slow_clients: %s\n", err.message().c_str());
        return 1;
    }

    const std::string head = "<SET CASHIER='" + std::string(bytes, 'x');
    std::vector<int> fds;
    long peakKiB = residentKiB();
    size_t peakHeld = 0;
    const auto sample = [&] {
        peakKiB = std::max(peakKiB, residentKiB());
        peakHeld = std::max(peakHeld, loop->commandBudget().used());
    };
    const auto start = Clock::now();
    for (int i = 0; i < clients; ++i) {
        const int fd = connectTo(server.port());
        if (fd < 0) continue;
        if (!sendAll(fd, head.data(), head.size())) {
            ::close(fd);
            continue;
        }
        fds.push_back(fd);
        sample();
    }
    const auto end = start + std::chrono::seconds(seconds);
    auto nextByte = Clock::now() + std::chrono::milliseconds(paceMs);
    while (Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        sample();
        if (Clock::now() < nextByte) continue;
        nextByte += std::chrono::milliseconds(paceMs);
        for (int& fd : fds) {
            if (fd >= 0 && !sendAll(fd, "x", 1)) {
                ::close(fd);
                fd = -1;
            }
        }
    }
    size_t open = 0;
    for (int fd : fds) open += fd >= 0;
    std::printf("%s: %d clients x %zu bytes, a byte every %ld ms, %ld s: peak RSS %.1f MB, "
                "unfinished command bytes held at most %.1f MB, %zu connections still open\n",
                unbounded ? "unbounded" : "bounded", clients, head.size(), paceMs, seconds, peakKiB / 1024.0,
                peakHeld / 1048576.0, open);
    for (int fd : fds) {
        if (fd >= 0) ::close(fd);
    }
    server.stop();
    return 0;
}
