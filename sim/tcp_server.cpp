#include "sim/tcp_server.h"

#include <array>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text.h"
#include "sim/answer_writer.h"
#include "driver/answer_end.h"

namespace ts::sim {
namespace detail {
namespace {

using asio::ip::tcp;

// A long answer goes out in pieces with this pause between them.
constexpr std::chrono::milliseconds kPiecePause{5};
// Accepting failed for want of resources (descriptors): try again this soon.
constexpr std::chrono::milliseconds kAcceptRetry{10};

class Connection;

}  // namespace

// What the connections of one server share. It lives as long as the server
// or one of its connections, whichever is longer.
class TcpListener : public std::enable_shared_from_this<TcpListener> {
public:
    TcpListener(asio::io_context& io, AnswerSource& source, CommandBudget& bytes,
                std::chrono::milliseconds silenceLimit, std::chrono::milliseconds arrivalLimit)
        : answers(source),
          budget(bytes),
          idleLimit(silenceLimit),
          commandTimeLimit(arrivalLimit),
          io_(io),
          acceptor_(asio::make_strand(io)),
          retry_(acceptor_.get_executor()) {}

    Error open(const tcp::endpoint& endpoint);
    int port() const { return acceptor_.local_endpoint().port(); }
    void startAccepting();
    // Stops accepting and closes every connection; each ends on its own strand.
    void close();
    void waitUntilIdle();
    void ended(Connection* connection);

    AnswerSource& answers;
    CommandBudget& budget;  // the loop's, shared by every server on it
    const std::chrono::milliseconds idleLimit;
    const std::chrono::milliseconds commandTimeLimit;
    std::atomic<int> accepted{0};

private:
    void accept();
    void onAccepted(const asio::error_code& ec, tcp::socket socket);

    asio::io_context& io_;
    tcp::acceptor acceptor_;
    asio::steady_timer retry_;
    std::mutex mu_;
    std::condition_variable idle_;
    int live_ = 0;  // the accepting loop and every open connection
    bool closing_ = false;
    std::map<Connection*, std::weak_ptr<Connection>> connections_;
};

namespace {

// One command and its answer. Every step runs on the connection's strand;
// after finish() the steps still queued see `finished_` and do nothing.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, std::shared_ptr<TcpListener> listener)
        : socket_(std::move(socket)),
          idle_(socket_.get_executor()),
          wait_(socket_.get_executor()),
          arrival_(socket_.get_executor()),
          listener_(std::move(listener)) {}
    ~Connection() {
        releaseCommand();
        listener_->ended(this);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void start() {
        // However steadily it trickles, the command must be in by then.
        arrival_.expires_after(listener_->commandTimeLimit);
        arrival_.async_wait([self = shared_from_this()](const asio::error_code& ec) {
            if (!ec && !self->commandDone_) self->finish();
        });
        readMore();
    }
    // From any thread: closes the connection on its strand.
    void abort() {
        asio::post(socket_.get_executor(), [self = shared_from_this()] { self->finish(); });
    }

private:
    void readMore() {
        armIdle();
        socket_.async_read_some(asio::buffer(buf_), [self = shared_from_this()](const asio::error_code& ec, size_t n) {
            self->onRead(ec, n);
        });
    }

    void onRead(const asio::error_code& ec, size_t n) {
        if (finished_) return;
        ++idleGeneration_;
        if (ec || n == 0) return finish();
        // 0x17 separates the blocks of a long command; one read may hold
        // several blocks, so it is dropped wherever it is (XML text never
        // carries it). One as the last byte read means more blocks follow.
        const bool more = buf_[n - 1] == 0x17;
        const size_t from = command_.size();
        for (size_t i = 0; i < n; ++i) {
            if (buf_[i] != 0x17) command_.push_back(buf_[i]);
        }
        if (command_.size() > kMaxCommandBytes) return finish();
        // The bytes held count against what all connections may hold.
        if (!listener_->budget.take(command_.size() - from)) return finish();
        held_ += command_.size() - from;
        end_.feed(std::string_view(command_).substr(from));
        if (more || !end_.rootClosed()) return readMore();

        commandDone_ = true;
        arrival_.cancel();
        plan_ = listener_->answers.plan(command_);
        releaseCommand();
        after(plan_.delay, [this] {
            if (plan_.silent) return drain();
            writePiece(0);
        });
    }

    // Runs `step` after `delay` on the strand, unless the connection ended.
    template <class Step>
    void after(std::chrono::milliseconds delay, Step step) {
        wait_.expires_after(delay);
        wait_.async_wait([self = shared_from_this(), step](const asio::error_code& ec) {
            if (ec || self->finished_) return;
            step();
        });
    }

    void writePiece(size_t i) {
        if (i >= plan_.pieces.size()) return answered();
        asio::async_write(socket_, asio::buffer(plan_.pieces[i]),
                          [self = shared_from_this(), i](const asio::error_code& ec, size_t) {
                              if (self->finished_) return;
                              if (ec) return self->finish();
                              if (i + 1 == self->plan_.pieces.size()) return self->answered();
                              const auto pause = i < self->plan_.pauses.size() ? self->plan_.pauses[i] : kPiecePause;
                              self->after(pause, [raw = self.get(), i] { raw->writePiece(i + 1); });
                          });
    }

    // One command per connection, as the register does; an answer that
    // stopped half-way keeps the connection silent instead.
    void answered() {
        if (plan_.holdOpen) return drain();
        finish();
    }

    // A silenced command: keep the connection open and say nothing until the
    // peer gives up or stays quiet for the idle limit.
    void drain() {
        armIdle();
        socket_.async_read_some(asio::buffer(buf_), [self = shared_from_this()](const asio::error_code& ec, size_t) {
            if (self->finished_) return;
            ++self->idleGeneration_;
            if (ec) return self->finish();
            self->drain();
        });
    }

    // The read that follows may wait at most the idle limit.
    void armIdle() {
        const unsigned generation = ++idleGeneration_;
        idle_.expires_after(listener_->idleLimit);
        idle_.async_wait([self = shared_from_this(), generation](const asio::error_code& ec) {
            if (ec || self->finished_ || generation != self->idleGeneration_) return;
            self->finish();
        });
    }

    void finish() {
        if (finished_) return;
        finished_ = true;
        asio::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
        idle_.cancel();
        wait_.cancel();
        arrival_.cancel();
        releaseCommand();
    }

    // The command's bytes, back to the budget and to the allocator.
    void releaseCommand() {
        listener_->budget.give(held_);
        held_ = 0;
        std::string().swap(command_);
    }

    tcp::socket socket_;
    asio::steady_timer idle_;  // the idle limit of the pending read
    asio::steady_timer wait_;  // the answer's delay, the pause between pieces
    asio::steady_timer arrival_;  // the time the whole command may take to arrive
    std::shared_ptr<TcpListener> listener_;
    std::array<char, 1024> buf_{};
    std::string command_;
    driver::RootTracker end_;  // the command ends where its root element closes
    PlannedAnswer plan_;
    size_t held_ = 0;  // of command_, taken from the budget
    unsigned idleGeneration_ = 0;
    bool commandDone_ = false;
    bool finished_ = false;
};

}  // namespace

Error TcpListener::open(const tcp::endpoint& endpoint) {
    asio::error_code ec;
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        asio::error_code ignored;
        acceptor_.close(ignored);
        return Error(ec.message());
    }
    return {};
}

void TcpListener::startAccepting() {
    {
        std::lock_guard lock(mu_);
        ++live_;
    }
    asio::post(acceptor_.get_executor(), [self = shared_from_this()] { self->accept(); });
}

void TcpListener::accept() {
    acceptor_.async_accept(asio::make_strand(io_), [self = shared_from_this()](const asio::error_code& ec,
                                                                               tcp::socket socket) {
        self->onAccepted(ec, std::move(socket));
    });
}

void TcpListener::onAccepted(const asio::error_code& ec, tcp::socket socket) {
    std::shared_ptr<Connection> connection;
    {
        std::lock_guard lock(mu_);
        if (closing_ || !acceptor_.is_open()) {
            if (--live_ == 0) idle_.notify_all();
            return;  // the socket, if any, closes with it
        }
        if (!ec) {
            ++accepted;
            ++live_;
            connection = std::make_shared<Connection>(std::move(socket), shared_from_this());
            connections_[connection.get()] = connection;
        }
    }
    if (connection) {
        connection->start();
        accept();
        return;
    }
    retry_.expires_after(kAcceptRetry);
    retry_.async_wait([self = shared_from_this()](const asio::error_code&) { self->accept(); });
}

void TcpListener::close() {
    std::vector<std::shared_ptr<Connection>> open;
    {
        std::lock_guard lock(mu_);
        closing_ = true;
        for (auto& [raw, weak] : connections_) {
            if (auto c = weak.lock()) open.push_back(std::move(c));
        }
    }
    for (auto& c : open) c->abort();
    asio::post(acceptor_.get_executor(), [self = shared_from_this()] {
        asio::error_code ignored;
        self->acceptor_.close(ignored);
        self->retry_.cancel();
    });
}

void TcpListener::waitUntilIdle() {
    std::unique_lock lock(mu_);
    idle_.wait(lock, [this] { return live_ == 0; });
}

void TcpListener::ended(Connection* connection) {
    std::lock_guard lock(mu_);
    connections_.erase(connection);
    if (--live_ == 0) idle_.notify_all();
}

}  // namespace detail

TcpServer::TcpServer(CommandHandler& handler, LinkFaults& faults)
    : TcpServer(handler, faults, std::make_shared<ServerLoop>()) {}

TcpServer::TcpServer(CommandHandler& handler, LinkFaults& faults, std::shared_ptr<ServerLoop> loop)
    : own_(std::make_unique<RegisterAnswers>(handler, faults)), answers_(*own_), loop_(std::move(loop)) {}

TcpServer::TcpServer(AnswerSource& answers) : answers_(answers), loop_(std::make_shared<ServerLoop>()) {}

TcpServer::~TcpServer() { stop(); }

Error TcpServer::start(const std::string& host, int port) {
    asio::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    if (ec) return Error("неверный адрес " + host + ": " + ec.message());
    auto listener = std::make_shared<detail::TcpListener>(loop_->io(), answers_, loop_->commandBudget(),
                                                          idleLimit_, commandTimeLimit_);
    const asio::ip::tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    if (Error err = listener->open(endpoint)) return Error("listen " + joinHostPort(host, port) + ": " + err.message());
    port_ = listener->port();
    listener_ = std::move(listener);
    listener_->startAccepting();
    return {};
}

void TcpServer::stop() {
    if (!listener_) return;
    listener_->close();
    listener_->waitUntilIdle();
}

int TcpServer::connectionCount() const { return listener_ ? listener_->accepted.load() : 0; }

}  // namespace ts::sim
