#include "driver/tcp_exchange.h"

#include <array>
#include <string_view>
#include <vector>

#include <asio.hpp>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#include <sys/socket.h>
#endif

#include "common/text.h"
#include "driver/device_link.h"

namespace ts::driver {
namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr size_t kEndWindow = 50;
constexpr std::array<std::string_view, 6> kEndMarkers{"/>", "</OK>", "</ERROR>", "</ANS>", "</Do>", "</REG>"};

// One event loop per thread, reused for the name lookups; the exchange
// itself runs on a non-blocking socket and waits with poll(), the cheapest
// way to keep one deadline over connect, writes and reads.
asio::io_context& threadIoContext() {
    thread_local asio::io_context io;
    return io;
}

struct Connection {
    tcp::socket socket{threadIoContext()};
    std::string address;  // as dialled, for error texts
};

enum class Wait { Read, Write };

// False when the deadline passed first.
bool waitUntil(tcp::socket& socket, Wait what, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
#ifdef _WIN32
        WSAPOLLFD p{socket.native_handle(), static_cast<SHORT>(what == Wait::Read ? POLLRDNORM : POLLWRNORM), 0};
        const int n = ::WSAPoll(&p, 1, static_cast<INT>(left.count()));
#else
        pollfd p{socket.native_handle(), static_cast<short>(what == Wait::Read ? POLLIN : POLLOUT), 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), INT32_MAX)));
#endif
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return true;  // let the next call report it
    }
}

Error connectTo(Connection& c, const std::vector<tcp::endpoint>& endpoints, Clock::time_point deadline) {
    asio::error_code ec = asio::error::host_not_found;
    for (const auto& endpoint : endpoints) {
        asio::error_code ignored;
        c.socket.close(ignored);
        c.socket.open(endpoint.protocol(), ec);
        if (ec) continue;
        c.socket.non_blocking(true, ec);
        if (ec) continue;
        c.socket.connect(endpoint, ec);
        if (ec == asio::error::in_progress || ec == asio::error::would_block) {
            if (!waitUntil(c.socket, Wait::Write, deadline)) return Error("dial tcp " + c.address + ": i/o timeout");
            int soError = 0;
#ifdef _WIN32
            int len = sizeof soError;
            ::getsockopt(c.socket.native_handle(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &len);
#else
            socklen_t len = sizeof soError;
            ::getsockopt(c.socket.native_handle(), SOL_SOCKET, SO_ERROR, &soError, &len);
#endif
            ec = asio::error_code(soError, asio::error::get_system_category());
        }
        if (!ec) return {};
    }
    c.socket.close(ec);
    return Error("dial tcp " + c.address + ": connect: " + ec.message());
}

Error dial(Connection& c, const std::string& host, int32_t port, Clock::time_point deadline) {
    c.address = joinHostPort(host, port);
    asio::error_code ec;
    std::vector<tcp::endpoint> endpoints;
    // An address literal needs no lookup.
    if (const auto literal = asio::ip::make_address(host, ec); !ec) {
        endpoints.emplace_back(literal, static_cast<unsigned short>(port));
        return connectTo(c, endpoints, deadline);
    }
    asio::io_context& io = threadIoContext();
    tcp::resolver resolver(io);
    bool done = false;
    resolver.async_resolve(host, std::to_string(port), [&](const asio::error_code& e, tcp::resolver::results_type r) {
        ec = e;
        for (const auto& entry : r) endpoints.push_back(entry.endpoint());
        done = true;
    });
    io.restart();
    while (!done) {
        if (io.run_one_until(deadline) == 0 && Clock::now() >= deadline) {
            resolver.cancel();
            io.run();
            return Error("dial tcp " + c.address + ": i/o timeout");
        }
    }
    if (ec) return Error("dial tcp " + c.address + ": lookup " + host + ": " + ec.message());
    return connectTo(c, endpoints, deadline);
}

// Writes everything before the deadline.
Error writeAll(Connection& c, const uint8_t* data, size_t size, Clock::time_point deadline) {
    while (size > 0) {
        asio::error_code ec;
        const size_t n = c.socket.write_some(asio::buffer(data, size), ec);
        if (ec == asio::error::would_block || ec == asio::error::try_again) {
            if (!waitUntil(c.socket, Wait::Write, deadline)) return Error("write tcp " + c.address + ": i/o timeout");
            continue;
        }
        if (ec) return Error("write tcp " + c.address + ": " + ec.message());
        data += n;
        size -= n;
    }
    return {};
}

}  // namespace

bool answerComplete(const Bytes& answer) {
    const size_t from = answer.size() > kEndWindow ? answer.size() - kEndWindow : 0;
    const std::string_view tail(reinterpret_cast<const char*>(answer.data()) + from, answer.size() - from);
    for (std::string_view marker : kEndMarkers) {
        if (tail.find(marker) != std::string_view::npos) return true;
    }
    return false;
}

Error probeTcp(const std::string& host, int32_t port, std::chrono::milliseconds timeout) {
    Connection c;
    return dial(c, host, port, Clock::now() + timeout);
}

Result<Bytes> tcpExchange(const std::string& host, int32_t port, const Bytes& command,
                          std::chrono::milliseconds timeout) {
    Connection c;
    if (Error err = dial(c, host, port, Clock::now() + timeout)) return err;
    const auto deadline = Clock::now() + timeout;

    // The command in blocks of at most 535 bytes with 0x17 between them. The
    // separator goes out in the same write as its block, so the device sees
    // it as the last byte of what it reads.
    size_t offset = 0;
    do {
        const size_t n = std::min(kTcpBlockSize, command.size() - offset);
        const bool last = offset + n >= command.size();
        Bytes block(command.begin() + static_cast<long>(offset), command.begin() + static_cast<long>(offset + n));
        if (!last) block.push_back(kBlockSeparator);
        if (Error err = writeAll(c, block.data(), block.size(), deadline)) return err;
        offset += n;
    } while (offset < command.size());

    Bytes answer;
    answer.reserve(4096);
    std::array<uint8_t, 1024> chunk{};
    for (;;) {
        if (!waitUntil(c.socket, Wait::Read, deadline)) return Error("read tcp " + c.address + ": i/o timeout");
        asio::error_code ec;
        const size_t n = c.socket.read_some(asio::buffer(chunk), ec);
        if (ec == asio::error::would_block || ec == asio::error::try_again) continue;
        if (ec == asio::error::eof) {
            // The peer closed after answering: what arrived is the answer.
            if (!answer.empty()) return answer;
            return Error("EOF");
        }
        if (ec) return Error("read tcp " + c.address + ": " + ec.message());
        if (n == 0) continue;
        if (chunk[n - 1] == kBlockSeparator) {
            // More blocks follow; the separator is not part of the answer.
            answer.insert(answer.end(), chunk.begin(), chunk.begin() + static_cast<long>(n) - 1);
            continue;
        }
        answer.insert(answer.end(), chunk.begin(), chunk.begin() + static_cast<long>(n));
        if (answerComplete(answer)) return answer;
    }
}

}  // namespace ts::driver
