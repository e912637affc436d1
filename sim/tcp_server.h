// The simulated register on TCP: one command per connection, its blocks split
// by 0x17, the answer written back in one or more writes.
#pragma once

#include <atomic>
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

class TcpServer {
public:
    TcpServer(CommandHandler& handler, LinkFaults& faults);
    ~TcpServer();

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
