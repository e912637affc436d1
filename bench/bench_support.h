// What the link benchmarks share: the simulated register on loopback, and
// the plainest TCP client there is as the yardstick for the driver.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "driver/config.h"
#include "sim/link_faults.h"
#include "sim/register.h"
#include "sim/tcp_server.h"

namespace bench {

// The simulated register on a free 127.0.0.1 port.
class LoopbackRegister {
public:
    bool start() { return !server_.start("127.0.0.1", 0); }
    int port() const { return server_.port(); }
    ts::driver::Config config() const {
        ts::driver::Config c;
        c.ConnectionType = ts::driver::kConnectionTcp;
        c.IPAddress = "127.0.0.1";
        c.TCPPort = server_.port();
        return c;
    }
    ts::sim::LinkFaults& faults() { return faults_; }

private:
    ts::sim::SimRegister reg_;
    ts::sim::LinkFaults faults_;
    ts::sim::TcpServer server_{reg_, faults_};
};

// Connect, write the command, read until the answer's end marker, close.

inline bool rawExchange(int port, const std::string& command) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return false;
    }
    (void)::write(fd, command.data(), command.size());
    std::string answer;
    char buf[1024];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        answer.append(buf, static_cast<size_t>(n));
        const auto tail = answer.size() > 50 ? answer.substr(answer.size() - 50) : answer;
        if (tail.find("/>") != std::string::npos || tail.find("</") != std::string::npos) break;
    }
    ::close(fd);
    return !answer.empty();
}

}  // namespace bench
