#include "driver/tcp_exchange.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>
#include <vector>

#include <asio.hpp>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "common/system_error_text.h"
#include "common/text.h"
#include "driver/device_link.h"

namespace ts::driver {
namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// The exchange runs on a plain non-blocking socket and waits with poll(): one
// deadline over connect, writes and reads, and no event loop to register the
// socket with (that cost a tenth of a loopback round trip). asio serves the
// name lookups only.
#ifdef _WIN32
using NativeSocket = SOCKET;
constexpr NativeSocket kNoSocket = INVALID_SOCKET;
constexpr int kSendFlags = 0;
int lastSocketError() { return ::WSAGetLastError(); }
bool wouldBlock(int e) { return e == WSAEWOULDBLOCK; }
bool interrupted(int e) { return e == WSAEINTR; }
bool connectPending(int e) { return e == WSAEWOULDBLOCK || e == WSAEINPROGRESS; }
void closeSocket(NativeSocket s) { ::closesocket(s); }
#else
using NativeSocket = int;
constexpr NativeSocket kNoSocket = -1;
constexpr int kSendFlags = MSG_NOSIGNAL;  // a peer gone away is an error, not a signal
int lastSocketError() { return errno; }
bool wouldBlock(int e) { return e == EAGAIN || e == EWOULDBLOCK; }
bool interrupted(int e) { return e == EINTR; }
bool connectPending(int e) { return e == EINPROGRESS; }
void closeSocket(NativeSocket s) { ::close(s); }
#endif

std::string errorText(int code) { return systemErrorText(std::error_code(code, std::system_category())); }

// One event loop per thread, for the name lookups.
asio::io_context& threadIoContext() {
    thread_local asio::io_context io;
    return io;
}

struct Connection {
    NativeSocket socket = kNoSocket;
    std::string address;  // as dialled, for error texts

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { close(); }

    bool open(int family) {
        close();
#if defined(SOCK_NONBLOCK) && defined(SOCK_CLOEXEC)
        socket = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
        return socket != kNoSocket;
#elif defined(_WIN32)
        socket = ::socket(family, SOCK_STREAM, IPPROTO_TCP);
        u_long on = 1;
        return socket != kNoSocket && ::ioctlsocket(socket, FIONBIO, &on) == 0;
#else
        socket = ::socket(family, SOCK_STREAM, IPPROTO_TCP);
        return socket != kNoSocket && ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK) == 0;
#endif
    }
    void close() {
        if (socket != kNoSocket) closeSocket(socket);
        socket = kNoSocket;
    }
};

enum class Wait { Read, Write };

// The events poll() reported, or 0 when the deadline passed first.
int waitUntil(NativeSocket socket, Wait what, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return 0;
#ifdef _WIN32
        WSAPOLLFD p{socket, static_cast<SHORT>(what == Wait::Read ? POLLRDNORM : POLLWRNORM), 0};
        const int n = ::WSAPoll(&p, 1, static_cast<INT>(left.count()));
#else
        pollfd p{socket, static_cast<short>(what == Wait::Read ? POLLIN : POLLOUT), 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), INT32_MAX)));
#endif
        if (n > 0) return p.revents;
        if (n < 0 && !interrupted(lastSocketError())) return p.events;  // let the next call report it
    }
}

int pendingError(NativeSocket socket) {
    int soError = 0;
#ifdef _WIN32
    int len = sizeof soError;
    ::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &len);
#else
    socklen_t len = sizeof soError;
    ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &soError, &len);
#endif
    return soError;
}

Error connectTo(Connection& c, const std::vector<tcp::endpoint>& endpoints, Clock::time_point deadline) {
    if (endpoints.empty()) return Error("dial tcp " + c.address + ": no address");
    int cause = 0;
    for (const auto& endpoint : endpoints) {
        if (!c.open(endpoint.protocol().family())) {
            cause = lastSocketError();
            continue;
        }
        if (::connect(c.socket, endpoint.data(), static_cast<int>(endpoint.size())) == 0) return {};
        cause = lastSocketError();
        if (connectPending(cause)) {
            const int events = waitUntil(c.socket, Wait::Write, deadline);
            if (events == 0) return Error("dial tcp " + c.address + ": i/o timeout");
            if ((events & (POLLERR | POLLHUP)) == 0) return {};
            cause = pendingError(c.socket);
            if (cause == 0) return {};
        }
    }
    c.close();
    return Error("dial tcp " + c.address + ": connect: " + errorText(cause));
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
    if (ec) return Error("dial tcp " + c.address + ": lookup " + host + ": " + systemErrorText(ec));
    return connectTo(c, endpoints, deadline);
}

// Writes everything before the deadline.
Error writeAll(Connection& c, const uint8_t* data, size_t size, Clock::time_point deadline) {
    while (size > 0) {
        const auto n = ::send(c.socket, reinterpret_cast<const char*>(data), static_cast<int>(size), kSendFlags);
        if (n < 0) {
            const int e = lastSocketError();
            if (interrupted(e)) continue;
            if (!wouldBlock(e)) return Error("write tcp " + c.address + ": " + errorText(e));
            if (waitUntil(c.socket, Wait::Write, deadline) == 0) return Error("write tcp " + c.address + ": i/o timeout");
            continue;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return {};
}

}  // namespace

Error probeTcp(const std::string& host, int32_t port, std::chrono::milliseconds timeout) {
    Connection c;
    return dial(c, host, port, Clock::now() + timeout);
}

Result<Bytes> tcpExchange(const std::string& host, int32_t port, const Bytes& command,
                          std::chrono::milliseconds timeout, const WireTap& tap) {
    Connection c;
    // Nothing has gone to the device while there is no connection.
    if (Error err = dial(c, host, port, Clock::now() + timeout)) return Error(err.message(), kErrorNotSent);
    const auto deadline = Clock::now() + timeout;

    // The command in blocks of at most 535 bytes with 0x17 between them. The
    // separator goes out in the same write as its block, so the device sees
    // it as the last byte of what it reads.
    std::array<uint8_t, kTcpBlockSize + 1> block{};
    Bytes wire;  // what the trace records: the blocks as they went
    size_t offset = 0;
    do {
        const size_t n = std::min(kTcpBlockSize, command.size() - offset);
        std::copy_n(command.begin() + static_cast<long>(offset), n, block.begin());
        offset += n;
        const bool last = offset >= command.size();
        if (!last) block[n] = kBlockSeparator;
        const size_t size = last ? n : n + 1;
        if (Error err = writeAll(c, block.data(), size, deadline)) return err;
        if (tap.trace) wire.insert(wire.end(), block.begin(), block.begin() + static_cast<long>(size));
    } while (offset < command.size());
    if (tap.trace) tap.sent(wire.data(), wire.size());

    Bytes answer;
    answer.reserve(4096);
    RootTracker root;
    std::array<uint8_t, 1024> chunk{};
    const auto timedOut = [&c] { return Error("read tcp " + c.address + ": i/o timeout"); };
    for (;;) {
        // Read first and wait only when nothing has arrived: a nearby device
        // has often answered already, and the poll() is saved.
        const auto n = ::recv(c.socket, reinterpret_cast<char*>(chunk.data()), static_cast<int>(chunk.size()), 0);
        if (n < 0) {
            const int e = lastSocketError();
            if (interrupted(e)) continue;
            if (!wouldBlock(e)) return Error("read tcp " + c.address + ": " + errorText(e));
            if (waitUntil(c.socket, Wait::Read, deadline) == 0) return timedOut();
            continue;
        }
        if (n == 0) {
            // The peer closed after answering: what arrived is the answer.
            if (!answer.empty()) return answer;
            return Error("read tcp " + c.address + ": EOF: connection closed before any byte of the answer");
        }
        tap.received(chunk.data(), static_cast<size_t>(n));
        // More blocks follow a read that ends in the separator, which is not part of the answer.
        const bool more = chunk[static_cast<size_t>(n) - 1] == kBlockSeparator;
        const size_t kept = more ? static_cast<size_t>(n) - 1 : static_cast<size_t>(n);
        if (answer.size() + kept > kMaxAnswerSize) return answerTooLong();
        answer.insert(answer.end(), chunk.begin(), chunk.begin() + static_cast<long>(kept));
        root.feed(chunk.data(), kept);
        if (!more && endMarkerInTail(answer.data(), answer.size()) && root.rootClosed()) return answer;
        if (Clock::now() >= deadline) return timedOut();  // a peer that never pauses meets it here
    }
}

}  // namespace ts::driver
