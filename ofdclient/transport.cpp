#include "ofdclient/transport.h"

#include <asio.hpp>
#include <charconv>
#include <optional>
#include <vector>

#include "ofdclient/bounded_run.h"
#include "ofdclient/byte_reader.h"
#include "ofdclient/errors.h"
#include "ofdclient/protocol.h"
#include "ofdclient/types.h"

namespace ts::ofd {

using asio::ip::tcp;
using Clock = Context::Clock;

struct TCPTransport::Io {
    asio::io_context io;
    std::unique_ptr<tcp::socket> conn;

    void closeConn() {
        if (!conn) return;
        asio::error_code ignored;
        conn->shutdown(tcp::socket::shutdown_both, ignored);
        conn->close(ignored);
        conn.reset();
    }
};

namespace {

struct HostPort {
    std::string host;
    std::string port;
};

// "host:port" or "[v6-address]:port".
Result<HostPort> splitHostPort(const std::string& address) {
    if (!address.empty() && address.front() == '[') {
        auto close = address.find(']');
        if (close != std::string::npos && close + 1 < address.size() && address[close + 1] == ':') {
            return HostPort{address.substr(1, close - 1), address.substr(close + 2)};
        }
    } else if (auto colon = address.rfind(':'); colon != std::string::npos) {
        return HostPort{address.substr(0, colon), address.substr(colon + 1)};
    }
    return Error("address " + address + ": missing port");
}

std::optional<Clock::time_point> limitFrom(std::chrono::milliseconds timeout) {
    if (timeout.count() <= 0) return std::nullopt;
    return Clock::now() + timeout;
}

// Runs one read or write on the connection. `op(handler)` starts it;
// handler(ec, bytes) must be called on completion.
template <class Op>
Result<std::size_t> runIo(asio::io_context& io, tcp::socket& sock, const Context& ctx,
                          std::optional<Clock::time_point> limit, Op op) {
    asio::error_code ec;
    std::size_t transferred = 0;
    Ending ending = runBounded(
        io, ctx, limit,
        [&](std::function<void()> done) {
            op([&ec, &transferred, done](const asio::error_code& e, std::size_t n) {
                ec = e;
                transferred = n;
                done();
            });
        },
        [&] {
            asio::error_code ignored;
            sock.close(ignored);
        });
    if (ending != Ending::Completed) return endingError(ending, ctx);
    if (ec) return Error(ec.message());
    return transferred;
}

}  // namespace

TCPTransport::TCPTransport(std::chrono::milliseconds timeout, int retryCount, std::chrono::milliseconds retryDelay,
                           LineLogger logger)
    : io_(std::make_unique<Io>()),
      timeout(timeout),
      retryCount(retryCount < 0 ? 0 : retryCount),
      retryDelay(retryDelay),
      logger(std::move(logger)) {}

TCPTransport::~TCPTransport() { io_->closeConn(); }

std::unique_ptr<TCPTransport> NewTCPTransport(std::chrono::milliseconds timeout, int retryCount,
                                              std::chrono::milliseconds retryDelay, LineLogger logger) {
    return std::make_unique<TCPTransport>(timeout, retryCount, retryDelay, std::move(logger));
}

void TCPTransport::log(const std::string& line) const {
    if (logger) logger(line);
}

Error TCPTransport::Close() {
    // Send closes its own connection, so usually there is nothing left here.
    if (!io_->conn) return Error();
    asio::error_code ec;
    io_->conn->close(ec);
    io_->conn.reset();
    return ec ? Error(ec.message()) : Error();
}

Error TCPTransport::connectOnce(const Context& ctx, const std::string& address) {
    auto hostPort = splitHostPort(address);
    if (!hostPort.ok()) return hostPort.error();
    // Named references, not a structured binding: the lambdas below use them.
    const std::string& host = hostPort.value().host;
    const std::string& port = hostPort.value().port;
    auto fail = [&](const Error& inner) { return Error::wrap("connect to " + address, inner); };
    auto limit = limitFrom(timeout);

    asio::error_code ec;
    std::vector<tcp::endpoint> endpoints;
    if (auto ip = asio::ip::make_address(host, ec); !ec) {
        unsigned portNumber = 0;
        auto [end, parseError] = std::from_chars(port.data(), port.data() + port.size(), portNumber);
        if (parseError != std::errc() || end != port.data() + port.size() || portNumber > 0xFFFF) {
            return fail(Error("invalid port " + port));
        }
        endpoints.emplace_back(ip, static_cast<unsigned short>(portNumber));
    } else {
        tcp::resolver resolver(io_->io);
        Ending ending = runBounded(
            io_->io, ctx, limit,
            [&](std::function<void()> done) {
                resolver.async_resolve(host, port, [&, done](const asio::error_code& e, tcp::resolver::results_type r) {
                    ec = e;
                    for (const auto& entry : r) endpoints.push_back(entry.endpoint());
                    done();
                });
            },
            [&] { resolver.cancel(); });
        if (ending != Ending::Completed) return fail(endingError(ending, ctx));
        if (ec) return fail(Error(ec.message()));
    }

    auto sock = std::make_unique<tcp::socket>(io_->io);
    ec.clear();
    Ending ending = runBounded(
        io_->io, ctx, limit,
        [&](std::function<void()> done) {
            asio::async_connect(*sock, endpoints, [&, done](const asio::error_code& e, const tcp::endpoint&) {
                ec = e;
                done();
            });
        },
        [&] {
            asio::error_code ignored;
            sock->close(ignored);
        });
    if (ending != Ending::Completed) return fail(endingError(ending, ctx));
    if (ec) return fail(Error(ec.message()));
    io_->conn = std::move(sock);
    return Error();
}

Result<std::vector<std::uint8_t>> TCPTransport::Send(const Context& ctx, const std::string& address,
                                                     std::span<const std::uint8_t> message) {
    log("Connecting to " + address);
    Error lastError;
    for (int attempt = 0; attempt <= retryCount; ++attempt) {
        if (ctx.done()) return ctx.err();
        lastError = connectOnce(ctx, address);
        if (!lastError) break;
        log("Connection attempt " + std::to_string(attempt + 1) + " failed: " + lastError.message());
        // An attempt cut short by the context ends the send with the context's error.
        if (ctx.done()) return ctx.err();
        if (attempt < retryCount && !pauseFor(io_->io, ctx, retryDelay)) return ctx.err();
    }
    if (lastError) return withDetail(ErrConnectionFailed, lastError.message());

    struct CloseOnExit {
        Io& io;
        ~CloseOnExit() { io.closeConn(); }
    } closeOnExit{*io_};
    log("Connected to " + address);
    return exchange(ctx, message);
}

Result<std::vector<std::uint8_t>> TCPTransport::exchange(const Context& ctx, std::span<const std::uint8_t> message) {
    // One deadline covers the write and both reads.
    auto limit = limitFrom(timeout);
    auto& io = io_->io;
    auto& sock = *io_->conn;

    log("Sending " + std::to_string(message.size()) + " bytes");
    auto written = runIo(io, sock, ctx, limit, [&](auto handler) {
        asio::async_write(sock, asio::buffer(message.data(), message.size()), handler);
    });
    if (!written.ok()) return Error::wrap("failed to send message", written.error());
    if (written.value() < message.size()) return Error("failed to send complete message");
    log("Message sent successfully");

    std::vector<std::uint8_t> answer(MessageHeaderSize);
    auto header = runIo(io, sock, ctx, limit, [&](auto handler) {
        asio::async_read(sock, asio::buffer(answer.data(), MessageHeaderSize), handler);
    });
    if (!header.ok()) return Error::wrap("failed to read response header", header.error());

    ByteReader reader(answer);
    reader.bytes(24);
    const std::size_t bodySize = reader.u16le().value_or(0);
    log("Response header received, body size: " + std::to_string(bodySize) + " bytes");

    if (bodySize != 0) {
        answer.resize(MessageHeaderSize + bodySize);
        auto body = runIo(io, sock, ctx, limit, [&](auto handler) {
            asio::async_read(sock, asio::buffer(answer.data() + MessageHeaderSize, bodySize), handler);
        });
        if (!body.ok()) return Error::wrap("failed to read response body", body.error());
    }
    log("Received complete response: " + std::to_string(answer.size()) + " bytes");
    return answer;
}

Error TCPTransport::Ping(const Context& ctx, const std::string& address, const std::string& fnNumber) {
    auto header = CreateMessageHeader(fnNumber, "1.2", PingFlags, 0);
    if (!header.ok()) return header.error();
    auto message = SerializeMessage(header.value(), {});
    return Send(ctx, address, message).error();
}

}  // namespace ts::ofd
