// The event loop the simulated registers' TCP links run on: one io_context
// served by a few threads. Waiting (for a command's bytes, for an answer's
// delay, between the pieces of an answer) holds a timer or a pending read,
// never a thread, so a thousand registers answering late are served at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include <asio.hpp>

namespace ts::sim {

// The bytes of unfinished commands that the connections on one loop hold
// together. A connection whose next bytes do not fit is closed: slow clients
// cannot hold the process's memory, however many connect.
class CommandBudget {
public:
    explicit CommandBudget(std::size_t limit) : limit_(limit) {}
    CommandBudget(const CommandBudget&) = delete;
    CommandBudget& operator=(const CommandBudget&) = delete;

    // False, taking nothing, when `bytes` more would pass the limit.
    bool take(std::size_t bytes);
    void give(std::size_t bytes) { used_ -= bytes; }
    std::size_t used() const { return used_.load(); }
    // Before any connection takes bytes.
    void setLimit(std::size_t limit) { limit_ = limit; }

private:
    std::atomic<std::size_t> limit_;
    std::atomic<std::size_t> used_{0};
};

// The unfinished commands of every connection on a loop together: 64 commands
// of the longest kind.
inline constexpr std::size_t kMaxBufferedCommandBytes = std::size_t{64} << 20;

class ServerLoop {
public:
    // 0 threads: one per processor, at least two, so a slow command handler
    // does not hold up the other links.
    explicit ServerLoop(unsigned threads = 0);
    ~ServerLoop();
    ServerLoop(const ServerLoop&) = delete;
    ServerLoop& operator=(const ServerLoop&) = delete;

    asio::io_context& io() { return io_; }
    CommandBudget& commandBudget() { return budget_; }

private:
    CommandBudget budget_{kMaxBufferedCommandBytes};
    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::vector<std::thread> threads_;
};

}  // namespace ts::sim
