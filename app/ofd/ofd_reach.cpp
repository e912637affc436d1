/*
 * Checks from this computer whether an OFD server can be reached, and times each probe from the
 * start of its call. openConnection makes a bare TCP connection bounded by runBounded, and pingOfd
 * sends the protocol's ping through the OFD client's transport for a single attempt. Both sort the
 * result into Answered, Refused, Silent or Broken, so the caller can tell a closed port from
 * silence or a bad answer.
 */
#include "app/ofd/ofd_reach.h"

#include "app/ofd/ofd_check.h"

#include <asio.hpp>

#include "common/system_error_text.h"
#include "common/text.h"
#include "ofdclient/bounded_run.h"
#include "ofdclient/errors.h"
#include "ofdclient/protocol.h"
#include "ofdclient/transport.h"
#include "ofdclient/types.h"

namespace ts::app {
namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

std::chrono::milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// getaddrinfo through asio; bounded only by the system's own limits.
class SystemResolver : public HostResolver {
public:
    // Resolves with an empty service and returns only the first endpoint's address as text. A
    // lookup error gives the system's text, and an empty result gives its own error.
    Result<std::string> resolve(const std::string& host) override {
        asio::io_context io;
        tcp::resolver resolver(io);
        asio::error_code ec;
        const auto results = resolver.resolve(host, "", ec);
        if (ec) return Error(systemErrorText(ec));
        for (const auto& entry : results) return entry.endpoint().address().to_string();
        return Error("нет адресов");
    }
};

}  // namespace

std::unique_ptr<HostResolver> systemResolver() { return std::make_unique<SystemResolver>(); }

ReachOutcome openConnection(const std::string& address, uint16_t port, std::chrono::milliseconds timeout) {
    const auto start = Clock::now();
    asio::error_code ec;
    const auto ip = asio::ip::make_address(address, ec);
    // A host name is rejected as Broken before any I/O, so callers must resolve names first.
    if (ec) return {Reach::Broken, "адрес " + address + " не является IP-адресом", since(start)};

    asio::io_context io;
    tcp::socket socket(io);
    // Only the Completed ending means the connect handler ran; any other ending is reported as
    // Silent with a time-out text, whatever ec holds. The second callback closes the socket, which
    // ends a connect still pending.
    const ofd::Ending ending = ofd::runBounded(
        io, ofd::Context(), Clock::now() + timeout,
        [&](std::function<void()> done) {
            socket.async_connect(tcp::endpoint(ip, port), [&ec, done](const asio::error_code& e) {
                ec = e;
                done();
            });
        },
        [&socket] {
            asio::error_code ignored;
            socket.close(ignored);
        });
    asio::error_code ignored;
    socket.close(ignored);
    if (ending != ofd::Ending::Completed) return {Reach::Silent, "i/o timeout", since(start)};
    // A refusal means the host answered but nothing listens, so it is kept apart from time-outs
    // and other errors.
    if (ec == asio::error::connection_refused) return {Reach::Refused, systemErrorText(ec), since(start)};
    if (ec) return {Reach::Silent, systemErrorText(ec), since(start)};
    return {Reach::Answered, "", since(start)};
}

ReachOutcome pingOfd(const std::string& address, uint16_t port, const std::string& fnNumber,
                     std::chrono::milliseconds timeout) {
    const auto start = Clock::now();
    auto header = ofd::CreateMessageHeader(fnNumber, "1.2", ofd::kPingFlags, 0);
    if (!header.ok()) return {Reach::Broken, header.error().message(), since(start)};
    const auto message = ofd::SerializeMessage(header.value(), {});

    // No retries and no log: the check reports what it saw in its own words.
    ofd::TCPTransport transport(timeout, 0, std::chrono::milliseconds(0), {});
    // This transport has a per-step time-out, zero retries and no retry interval, so the outcome
    // reflects exactly one attempt.
    auto answer = transport.Send(ofd::Context(), joinHostPort(address, port), message);
    (void)transport.Close();  // Send closed its connection on every way out
    if (!answer.ok()) {
        const Error& err = answer.error();
        if (err.is(ts::kKindTimeout)) return {Reach::Silent, err.message(), since(start)};
        if (err.is(ts::kKindConnectionFailed)) {
            // The transport words a refusal in the system's own text (Russian on a Russian Windows).
            static const std::string refusal =
                systemErrorText(asio::error::make_error_code(asio::error::connection_refused));
            // A connection failure can be a refusal or something else. A refusal is found by
            // looking for the system's refusal text inside the message, and that text is built
            // once, on first use.
            const bool refused = err.message().find(refusal) != std::string::npos;
            return {refused ? Reach::Refused : Reach::Silent, err.message(), since(start)};
        }
        return {Reach::Broken, err.message(), since(start)};
    }
    auto decoded = ofd::DeserializeMessage(answer.value());
    if (!decoded.ok()) return {Reach::Broken, decoded.error().message(), since(start)};
    if (decoded.value().header.Signature != ofd::kMessageSignature) {
        return {Reach::Broken, "answer without the message signature", since(start)};
    }
    return {Reach::Answered, "", since(start)};
}

}  // namespace ts::app
