// The event loop the simulated registers' TCP links run on: one io_context
// served by a few threads. Waiting (for a command's bytes, for an answer's
// delay, between the pieces of an answer) holds a timer or a pending read,
// never a thread, so a thousand registers answering late are served at once.
#pragma once

#include <thread>
#include <vector>

#include <asio.hpp>

namespace ts::sim {

class ServerLoop {
public:
    // 0 threads: one per processor, at least two, so a slow command handler
    // does not hold up the other links.
    explicit ServerLoop(unsigned threads = 0);
    ~ServerLoop();
    ServerLoop(const ServerLoop&) = delete;
    ServerLoop& operator=(const ServerLoop&) = delete;

    asio::io_context& io() { return io_; }

private:
    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::vector<std::thread> threads_;
};

}  // namespace ts::sim
