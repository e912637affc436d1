/*
 * Runs a simulated OFD on one asio thread. It accepts TCP connections, reads one FN–OFD message
 * per connection, answers a well-formed one with a receipt and closes the connection. Faults set
 * from other threads live in Impl::faults under mu and are copied when a connection is accepted
 * and again when a message is answered, so a change affects only later work. acceptNext re-arms
 * itself after each connection, serve reads the header and then the body, and answer validates the
 * message and writes the receipt after the configured delay. start and stop, serialized by
 * lifecycleMu, own the thread and close the acceptor and any sockets still open.
 */
#include "sim/ofd_server.h"

#include <algorithm>
#include <asio.hpp>
#include <atomic>
#include <mutex>
#include <thread>

#include "common/text.h"
#include "ofdclient/byte_reader.h"
#include "ofdclient/protocol.h"
#include "ofdclient/types.h"

namespace ts::sim {

using asio::ip::tcp;

namespace {

// Faults the tests switch on; the default values give a normal answer.
struct Faults {
    bool refuseConnections = false;
    std::optional<std::size_t> closeAfterBytes;
    bool wrongCrc = false;
    bool emptyBody = false;
    std::chrono::milliseconds delay{0};
};

// Requires exactly kFnNumberSize ASCII digits; anything else gets the message rejected.
bool isDigitsFnNumber(const std::string& fn) {
    return fn.size() == ofd::kFnNumberSize && std::all_of(fn.begin(), fn.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The document an accepted message carries: the container's data, or nothing
// for a ping. Empty when the body is not a container as an FN builds it.
std::optional<Bytes> documentOf(const Bytes& body) {
    // An empty body is a ping and yields an empty document, so a ping is still answered.
    if (body.empty()) return Bytes{};
    auto container = ofd::DeserializeContainer(body);
    if (!container.ok()) return std::nullopt;
    return std::move(container.value().data);
}

// The receipt for an accepted message (layout in ofd_receipt.h).
Bytes buildReceipt(const ofd::MessageHeader& request, const Bytes& document, const Faults& faults) {
    Bytes body;
    if (!faults.emptyBody) body = receiptBody(identifyDocument(document));
    ofd::MessageHeader header;
    header.Signature = ofd::kMessageSignature;
    header.SProtoVersion = ofd::kSProtoVersionBytes;
    header.PProtoVersion = request.PProtoVersion;
    header.FnNumber = request.FnNumber;
    header.BodySize = static_cast<std::uint16_t>(body.size());
    header.Flags = ofd::kFlagCRCHeaderAndBody;
    Bytes message = ofd::SerializeMessage(header, body);
    // Done after serialization, so the bytes at offsets 28 and 29 go out inverted from what
    // SerializeMessage wrote.
    if (faults.wrongCrc) {
        message[28] ^= 0xFF;
        message[29] ^= 0xFF;
    }
    return message;
}

}  // namespace

struct SimOfdServer::Impl {
    std::string host;
    std::uint16_t requestedPort;
    // Atomic because port() reads it from other threads while start writes it.
    std::atomic<std::uint16_t> boundPort{0};

    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::thread thread;
    std::mutex lifecycleMu;  // start/stop

    mutable std::mutex mu;  // faults and lastMessage
    Faults faults;
    std::optional<Bytes> lastMessage;
    std::atomic<std::size_t> connections{0};
    std::atomic<std::size_t> accepted{0};
    std::atomic<std::size_t> rejected{0};
    // Open connections, touched only on the server thread (or after it ended).
    std::vector<std::weak_ptr<tcp::socket>> sessions;

    // Returns a copy taken under mu, so handlers use one consistent set of faults without holding
    // the lock.
    Faults currentFaults() const {
        std::lock_guard lock(mu);
        return faults;
    }

    void acceptNext();
    void serve(std::shared_ptr<tcp::socket> socket);
    void answer(std::shared_ptr<tcp::socket> socket, std::shared_ptr<Bytes> message);
};

namespace {

void closeQuietly(tcp::socket& socket) {
    asio::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

}  // namespace

void SimOfdServer::Impl::acceptNext() {
    // Each handler arms the next accept, which keeps one accept pending at all times.
    // operation_aborted or a closed acceptor ends the chain; any other error retries.
    acceptor.async_accept([this](const asio::error_code& ec, tcp::socket socket) {
        if (ec) {
            if (ec != asio::error::operation_aborted && acceptor.is_open()) acceptNext();
            return;
        }
        ++connections;
        auto shared = std::make_shared<tcp::socket>(std::move(socket));
        // Sessions are held weakly, so a socket dies when its last handler drops it. Expired
        // entries are pruned on each accept, which keeps the list from growing with every
        // connection.
        std::erase_if(sessions, [](const auto& s) { return s.expired(); });
        sessions.push_back(shared);
        // A refused connection is still accepted and counted in connections, then closed at once.
        if (currentFaults().refuseConnections) {
            closeQuietly(*shared);
        } else {
            serve(shared);
        }
        acceptNext();
    });
}

void SimOfdServer::Impl::serve(std::shared_ptr<tcp::socket> socket) {
    // The header is read whole first because it carries the body size.
    auto message = std::make_shared<Bytes>(ofd::kMessageHeaderSize);
    asio::async_read(*socket, asio::buffer(*message), [this, socket, message](const asio::error_code& ec, std::size_t) {
        if (ec) return closeQuietly(*socket);
        ofd::ByteReader reader(*message);
        // Skips 24 header bytes to reach the u16 LE body size. If the reader cannot supply it, 0
        // is used and only the header is treated as the message.
        reader.bytes(24);
        const std::size_t bodySize = reader.u16le().value_or(0);
        message->resize(ofd::kMessageHeaderSize + bodySize);
        // Reads exactly bodySize bytes; a client that sends less and then closes has its socket
        // closed without an answer.
        asio::async_read(*socket, asio::buffer(message->data() + ofd::kMessageHeaderSize, bodySize),
                         [this, socket, message](const asio::error_code& ec2, std::size_t) {
                             if (ec2) return closeQuietly(*socket);
                             answer(socket, message);
                         });
    });
}

void SimOfdServer::Impl::answer(std::shared_ptr<tcp::socket> socket, std::shared_ptr<Bytes> message) {
    {
        std::lock_guard lock(mu);
        // Stored before validation, so lastMessage shows rejected messages too.
        lastMessage = *message;
    }
    auto decoded = ofd::DeserializeMessage(*message);
    const bool wellFormed = decoded.ok() && decoded.value().header.Signature == ofd::kMessageSignature &&
                            isDigitsFnNumber(decoded.value().header.fnNumberText());
    const std::optional<Bytes> document = wellFormed ? documentOf(decoded.value().body) : std::nullopt;
    // A message is rejected on a failed decode, a wrong signature, an FN number that is not all
    // digits, or a body that is not a container. The connection is then closed without a reply.
    if (!document) {
        ++rejected;
        return closeQuietly(*socket);
    }
    ++accepted;
    const Faults f = currentFaults();
    auto receipt = std::make_shared<Bytes>(buildReceipt(decoded.value().header, *document, f));
    // closeAfterBytes sends only the first bytes of the receipt; a value at or above its size
    // sends it whole.
    if (f.closeAfterBytes && *f.closeAfterBytes < receipt->size()) receipt->resize(*f.closeAfterBytes);

    // With zero delay the timer fires at once. The handler captures the timer, which keeps it
    // alive until the handler runs.
    auto timer = std::make_shared<asio::steady_timer>(io, f.delay);
    timer->async_wait([socket, receipt, timer](const asio::error_code& ec) {
        if (ec) return closeQuietly(*socket);
        // The socket is closed after the write whatever its result, so each connection carries
        // exactly one exchange.
        asio::async_write(*socket, asio::buffer(*receipt),
                          [socket, receipt](const asio::error_code&, std::size_t) { closeQuietly(*socket); });
    });
}

SimOfdServer::SimOfdServer(std::string host, std::uint16_t port) : impl_(std::make_unique<Impl>()) {
    impl_->host = std::move(host);
    impl_->requestedPort = port;
}

SimOfdServer::~SimOfdServer() { stop(); }

Error SimOfdServer::start() {
    std::lock_guard lock(impl_->lifecycleMu);
    // A second start while running is refused. After stop the thread is no longer joinable, so
    // start works again.
    if (impl_->thread.joinable()) return Error("sim ofd: already running");
    auto& acceptor = impl_->acceptor;
    asio::error_code ec;
    auto ip = asio::ip::make_address(impl_->host, ec);
    if (ec) return Error("sim ofd: bad listen address " + impl_->host + ": " + ec.message());
    tcp::endpoint endpoint(ip, impl_->requestedPort);
    // Captures ec by reference, so the message shows the error of the step that failed. Closing
    // the acceptor lets a later start open it again.
    auto failed = [&](const char* step) {
        asio::error_code ignored;
        acceptor.close(ignored);
        return Error("sim ofd: cannot listen on " + joinHostPort(impl_->host, impl_->requestedPort) + ": " +
                     step + ": " + ec.message());
    };
    acceptor.open(endpoint.protocol(), ec);
    if (ec) return failed("open");
    acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (ec) return failed("reuse");
    acceptor.bind(endpoint, ec);
    if (ec) return failed("bind");
    acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return failed("listen");
    // A requested port of 0 lets the system choose a free port; boundPort holds the port actually
    // bound, which port() and address() report.
    impl_->boundPort = acceptor.local_endpoint(ec).port();

    // After stop() the io_context is stopped, and without restart run() would return at once.
    impl_->io.restart();
    // Queued before the thread starts so run() has work and does not return immediately.
    impl_->acceptNext();
    impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
    return Error();
}

void SimOfdServer::stop() {
    std::lock_guard lock(impl_->lifecycleMu);
    if (!impl_->thread.joinable()) return;
    // Stopping io and joining first means no handler is running while the acceptor and sockets are
    // closed and sessions is touched from this thread.
    impl_->io.stop();
    impl_->thread.join();
    asio::error_code ignored;
    impl_->acceptor.close(ignored);
    for (auto& weak : impl_->sessions) {
        if (auto socket = weak.lock()) closeQuietly(*socket);
    }
    impl_->sessions.clear();
}

std::uint16_t SimOfdServer::port() const { return impl_->boundPort; }

std::string SimOfdServer::address() const { return joinHostPort(impl_->host, port()); }

void SimOfdServer::setRefuseConnections(bool refuse) {
    std::lock_guard lock(impl_->mu);
    impl_->faults.refuseConnections = refuse;
}

void SimOfdServer::setCloseAfterBytes(std::optional<std::size_t> bytes) {
    std::lock_guard lock(impl_->mu);
    impl_->faults.closeAfterBytes = bytes;
}

void SimOfdServer::setWrongCrc(bool wrong) {
    std::lock_guard lock(impl_->mu);
    impl_->faults.wrongCrc = wrong;
}

void SimOfdServer::setEmptyBody(bool empty) {
    std::lock_guard lock(impl_->mu);
    impl_->faults.emptyBody = empty;
}

void SimOfdServer::setAnswerDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(impl_->mu);
    impl_->faults.delay = delay;
}

// Resets every fault at once, refused connections and delay included.
void SimOfdServer::clearFaults() {
    std::lock_guard lock(impl_->mu);
    impl_->faults = Faults{};
}

std::size_t SimOfdServer::connectionCount() const { return impl_->connections; }
std::size_t SimOfdServer::acceptedCount() const { return impl_->accepted; }
std::size_t SimOfdServer::rejectedCount() const { return impl_->rejected; }

// Returns a copy under mu, since answer() replaces the stored message on the server thread.
std::optional<Bytes> SimOfdServer::lastMessage() const {
    std::lock_guard lock(impl_->mu);
    return impl_->lastMessage;
}

}  // namespace ts::sim
