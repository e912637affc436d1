// The simulated register on TCP: one command per connection, its blocks split
// by 0x17, the answer written back in one or more writes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <asio.hpp>

#include "common/error.h"
#include "sim/accept_waker.h"
#include "sim/command_handler.h"
#include "sim/link_faults.h"

namespace ts::sim {

// A command longer than this is no command: the connection is closed without
// an answer. The longest real one, an OFD receipt in hexadecimal, is about
// 130 KB.
inline constexpr std::size_t kMaxCommandBytes = std::size_t{1} << 20;
// A connection that sends nothing for this long is closed, so an idle client
// cannot hold its thread for ever.
inline constexpr std::chrono::milliseconds kDefaultIdleLimit{60000};

class TcpServer {
public:
    TcpServer(CommandHandler& handler, LinkFaults& faults);
    ~TcpServer();

    // Before start(): how long a connection may stay silent.
    void setIdleLimit(std::chrono::milliseconds limit) { idleLimit_ = limit; }

    // Port 0 picks a free port; port() tells which.
    Error start(const std::string& host, int port);
    void stop();
    int port() const { return port_; }
    // Connections accepted so far (a probe that sends nothing counts too).
    int connectionCount() const { return connections_.load(); }

private:
    void acceptLoop();
    void serve(asio::ip::tcp::socket socket);
    void reapFinishedLocked();

    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    CommandHandler& handler_;
    LinkFaults& faults_;
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_{io_};  // used by the accepting thread only while it runs
    AcceptWaker acceptWaker_;
    int port_ = 0;
    std::chrono::milliseconds idleLimit_ = kDefaultIdleLimit;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread acceptThread_;
    std::mutex workersMu_;
    std::list<Worker> workers_;
    // Descriptors of the connections being served. A worker alone uses its
    // socket; stop() only shuts these down, and a worker takes its own out
    // before it closes it, so a reused descriptor is never touched.
    std::set<int> openHandles_;
};

}  // namespace ts::sim
