// The plainest TCP client there is, as the yardstick for the driver: connect,
// write the command, read until the answer's end marker, close.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace bench {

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
