#include "sim/tcp_server.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "common/text.h"
#include "driver/answer_end.h"
#include "sim/answer_writer.h"

namespace ts::sim {
namespace {

using asio::ip::tcp;

// Waits until the socket has something to read (data, its end or an error);
// false when `limit` passed in silence.
bool waitReadable(tcp::socket& socket, std::chrono::milliseconds limit) {
    pollfd p{};
    p.fd = socket.native_handle();
    p.events = POLLIN;
    const int ms = static_cast<int>(std::min<std::chrono::milliseconds::rep>(limit.count(), INT_MAX));
    for (;;) {
        const int ready = ::poll(&p, 1, ms);
        if (ready >= 0 || errno != EINTR) return ready != 0;
    }
}

}  // namespace

TcpServer::TcpServer(CommandHandler& handler, LinkFaults& faults) : handler_(handler), faults_(faults) {}

TcpServer::~TcpServer() { stop(); }

Error TcpServer::start(const std::string& host, int port) {
    asio::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    if (ec) return Error("неверный адрес " + host + ": " + ec.message());
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return Error("listen " + joinHostPort(host, port) + ": " + ec.message());
    port_ = acceptor_.local_endpoint().port();
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return {};
}

void TcpServer::stop() {
    if (stopping_.exchange(true)) return;
    acceptWaker_.wake();
    if (acceptThread_.joinable()) acceptThread_.join();
    asio::error_code ec;
    acceptor_.close(ec);
    std::list<Worker> workers;
    {
        std::lock_guard lock(workersMu_);
        for (const int handle : openHandles_) ::shutdown(handle, SHUT_RDWR);
        workers.swap(workers_);
    }
    for (auto& w : workers) w.thread.join();
}

void TcpServer::acceptLoop() {
    while (!stopping_) {
        tcp::socket socket(io_);
        if (!acceptWaker_.accept(acceptor_, socket)) return;
        ++connections_;
        std::lock_guard lock(workersMu_);
        reapFinishedLocked();
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::thread t([this, done, s = std::move(socket)]() mutable {
            serve(std::move(s));
            *done = true;
        });
        workers_.push_back(Worker{std::move(t), done});
    }
}

// A long-running register serves thousands of connections: join the
// threads that are done so they do not pile up.
void TcpServer::reapFinishedLocked() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (*it->done) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void TcpServer::serve(tcp::socket socket) {
    const int handle = socket.native_handle();
    {
        std::lock_guard lock(workersMu_);
        // stop() has already shut the open connections down: do not start.
        if (stopping_) return;
        openHandles_.insert(handle);
    }
    asio::error_code ec;
    std::string command;
    driver::RootTracker root;  // the command ends where its root element closes
    char buf[1024];
    while (!stopping_ && waitReadable(socket, idleLimit_)) {
        const size_t n = socket.read_some(asio::buffer(buf), ec);
        if (ec) break;
        // 0x17 separates the blocks of a long command; one read may hold
        // several blocks, so it is dropped wherever it is (XML text never
        // carries it). One as the last byte read means more blocks follow.
        const bool more = buf[n - 1] == 0x17;
        const size_t from = command.size();
        for (size_t i = 0; i < n; ++i) {
            if (buf[i] != 0x17) command.push_back(buf[i]);
        }
        if (command.size() > kMaxCommandBytes) break;
        root.feed(std::string_view(command).substr(from));
        if (more || !root.rootClosed()) continue;

        const PlannedAnswer plan = planAnswer(handler_, faults_, command);
        if (plan.delay.count() > 0) std::this_thread::sleep_for(plan.delay);
        if (plan.silent) {
            // Keep the connection open and say nothing until the peer gives up.
            while (!stopping_ && !ec && waitReadable(socket, idleLimit_)) socket.read_some(asio::buffer(buf), ec);
            break;
        }
        for (size_t i = 0; i < plan.pieces.size() && !ec; ++i) {
            if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            asio::write(socket, asio::buffer(plan.pieces[i]), ec);
        }
        break;  // one command per connection, as the register does
    }
    {
        std::lock_guard lock(workersMu_);
        openHandles_.erase(handle);
    }
    socket.shutdown(tcp::socket::shutdown_both, ec);
    socket.close(ec);
}

}  // namespace ts::sim
