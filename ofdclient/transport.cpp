/*
 * Sends one message per call over a new TCP connection and returns the answer. Send tries
 * connectOnce up to retryCount_ + 1 times with pauses between tries. Then exchange writes the
 * message and reads the 30-byte answer header, then the body whose size that header gives. Every
 * waiting step goes through runBounded on the one io_context in Io, with a cancel action that
 * closes the socket or cancels the resolver. Io::conn is set only after a successful connect, and
 * a guard closes it when Send returns.
 */
#include "ofdclient/transport.h"

#include <asio.hpp>
#include <optional>
#include <vector>

#include "common/scope_exit.h"
#include "common/system_error_text.h"
#include "common/text.h"
#include "ofdclient/bounded_run.h"
#include "ofdclient/byte_reader.h"
#include "ofdclient/errors.h"
#include "ofdclient/protocol.h"
#include "ofdclient/types.h"

namespace ts::ofd {

using asio::ip::tcp;
using Clock = Context::Clock;

// Keeps the asio objects out of the header; conn holds the connection from a successful connect
// until it is reset.
struct TCPTransport::Io {
    asio::io_context io;
    std::unique_ptr<tcp::socket> conn;

    void closeConn() {
        if (!conn) return;
        asio::error_code ignored;
        // Errors are ignored: the connection is being dropped either way.
        conn->shutdown(tcp::socket::shutdown_both, ignored);
        conn->close(ignored);
        conn.reset();
    }
};

namespace {

std::optional<Clock::time_point> limitFrom(std::chrono::milliseconds timeout) {
    // A timeout of zero or less gives no time limit; 5000 ms gives a limit five seconds from now.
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
    // If the deadline passes or the context ends first, the cancel action closes the socket so the
    // pending operation stops.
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
    // The ending is checked before ec, so a timeout or cancellation is reported as such and not as
    // the error of the aborted operation.
    if (ending != Ending::Completed) return endingError(ending, ctx);
    if (ec) return Error(systemErrorText(ec));
    return transferred;
}

}  // namespace

// A negative retry count becomes 0, so Send always makes at least one attempt: -3 gives one
// attempt, 2 gives three.
TCPTransport::TCPTransport(std::chrono::milliseconds timeout, int retryCount, std::chrono::milliseconds retryDelay,
                           LineLogger logger)
    : io_(std::make_unique<Io>()),
      timeout_(timeout),
      retryCount_(retryCount < 0 ? 0 : retryCount),
      retryDelay_(retryDelay),
      logger_(std::move(logger)) {}

TCPTransport::~TCPTransport() { io_->closeConn(); }

void TCPTransport::log(const std::string& line) const {
    if (logger_) logger_(line);
}

Error TCPTransport::Close() {
    // Send closes its own connection, so usually there is nothing left here.
    if (!io_->conn) return Error();
    asio::error_code ec;
    io_->conn->close(ec);
    io_->conn.reset();
    return ec ? Error(systemErrorText(ec)) : Error();
}

Error TCPTransport::connectOnce(const Context& ctx, const std::string& address) {
    // "host:port" or "[v6-address]:port".
    const auto hostPort = splitHostPort(address);
    if (!hostPort) return Error("address " + address + ": expected host:port or [IPv6 address]:port");
    const std::string& host = hostPort->host;
    auto fail = [&](const Error& inner) { return Error::wrap("connect to " + address, inner); };
    const auto port = portValue(hostPort->port);
    if (!port) return fail(Error("invalid port " + hostPort->port));
    // Each attempt gets its own deadline, shared by name resolution and the connect.
    auto limit = limitFrom(timeout_);

    asio::error_code ec;
    std::vector<tcp::endpoint> endpoints;
    if (auto ip = asio::ip::make_address(host, ec); !ec) {
        endpoints.emplace_back(ip, *port);
    } else {
        tcp::resolver resolver(io_->io);
        Ending ending = runBounded(
            io_->io, ctx, limit,
            [&](std::function<void()> done) {
                resolver.async_resolve(host, std::to_string(*port), [&, done](const asio::error_code& e, tcp::resolver::results_type r) {
                    ec = e;
                    for (const auto& entry : r) endpoints.push_back(entry.endpoint());
                    done();
                });
            },
            [&] { resolver.cancel(); });
        if (ending != Ending::Completed) return fail(endingError(ending, ctx));
        if (ec) return fail(Error(systemErrorText(ec)));
    }

    // The socket stays local until the connect succeeds, so a failed attempt leaves conn empty.
    auto sock = std::make_unique<tcp::socket>(io_->io);
    // ec may still hold an earlier result; clearing it leaves only the connect result to check.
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
    if (ec) return fail(Error(systemErrorText(ec)));
    io_->conn = std::move(sock);
    return Error();
}

Result<std::vector<std::uint8_t>> TCPTransport::Send(const Context& ctx, const std::string& address,
                                                     std::span<const std::uint8_t> message) {
    log("Connecting to " + address);
    Error lastError;
    for (int attempt = 0; attempt <= retryCount_; ++attempt) {
        // An ended context stops before a new attempt and returns its own error.
        if (ctx.done()) return ctx.err();
        lastError = connectOnce(ctx, address);
        if (!lastError) break;
        log("Connection attempt " + std::to_string(attempt + 1) + " failed: " + lastError.message());
        // Between attempts an ended context ends the send with its own error;
        // after the last one it is the connection failure's cause, like any other.
        if (attempt < retryCount_ && (ctx.done() || !pauseFor(io_->io, ctx, retryDelay_))) return ctx.err();
    }
    // Only the last attempt's message is kept: with retryCount_ 2 and three refused connects, the
    // third failure's text is attached.
    if (lastError) return withDetail(ErrConnectionFailed, lastError.message());

    // Closes the connection on every return from exchange, failures included.
    const ScopeExit closeConnection([this] { io_->closeConn(); });
    log("Connected to " + address);
    return exchange(ctx, message);
}

Result<std::vector<std::uint8_t>> TCPTransport::exchange(const Context& ctx, std::span<const std::uint8_t> message) {
    // One deadline covers the write and both reads.
    auto limit = limitFrom(timeout_);
    auto& io = io_->io;
    auto& sock = *io_->conn;

    log("Sending " + std::to_string(message.size()) + " bytes");
    auto written = runIo(io, sock, ctx, limit, [&](auto handler) {
        asio::async_write(sock, asio::buffer(message.data(), message.size()), handler);
    });
    if (!written.ok()) return Error::wrap("failed to send message", written.error());
    if (written.value() < message.size()) return Error("failed to send complete message");
    log("Message sent successfully");

    // Sized to exactly the header, so async_read completes only when all 30 bytes have arrived or
    // the read has failed.
    std::vector<std::uint8_t> answer(kMessageHeaderSize);
    auto header = runIo(io, sock, ctx, limit, [&](auto handler) {
        asio::async_read(sock, asio::buffer(answer.data(), kMessageHeaderSize), handler);
    });
    if (!header.ok()) return Error::wrap("failed to read response header", header.error());

    ByteReader reader(answer);
    // Skips the signature (4), the two version fields (2+2) and the FN number (16), 24 bytes in
    // all, to reach the little-endian body size at offset 24; an unreadable field counts as an
    // empty body.
    reader.bytes(24);
    const std::size_t bodySize = reader.u16le().value_or(0);
    log("Response header received, body size: " + std::to_string(bodySize) + " bytes");

    if (bodySize != 0) {
        // The header bytes stay in place and the body is read right after them: a body size of 256
        // grows the answer to 286 bytes.
        answer.resize(kMessageHeaderSize + bodySize);
        auto body = runIo(io, sock, ctx, limit, [&](auto handler) {
            asio::async_read(sock, asio::buffer(answer.data() + kMessageHeaderSize, bodySize), handler);
        });
        if (!body.ok()) return Error::wrap("failed to read response body", body.error());
    }
    log("Received complete response: " + std::to_string(answer.size()) + " bytes");
    return answer;
}

Error TCPTransport::Ping(const Context& ctx, const std::string& address, const std::string& fnNumber) {
    // A ping has body size 0, protocol version "1.2" and the header-CRC flag; a header error is
    // returned without connecting.
    auto header = CreateMessageHeader(fnNumber, "1.2", kPingFlags, 0);
    if (!header.ok()) return header.error();
    auto message = SerializeMessage(header.value(), {});
    // Only the error of Send is kept; the answer is dropped.
    return Send(ctx, address, message).error();
}

}  // namespace ts::ofd
