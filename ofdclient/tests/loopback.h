// Loopback helpers for the transport tests: a collector of log lines that may
// be read while a send runs, a raw one-connection server for answers the
// simulated OFD never gives, and a port with nobody listening.
#pragma once

#include <sys/socket.h>

#include <algorithm>
#include <asio.hpp>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ofdclient/config.h"

namespace ts::ofd::testing {

class LogLines {
public:
    LineLogger logger() {
        return [this](const std::string& line) {
            std::lock_guard lock(mu_);
            lines_.push_back(line);
        };
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mu_);
        return lines_;
    }
    bool contains(const std::string& line) const {
        auto all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }

private:
    mutable std::mutex mu_;
    std::vector<std::string> lines_;
};

// Polls `condition` until it holds or a generous limit passes.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// Accepts one connection on 127.0.0.1 and hands the socket to `handler` on a
// thread of its own.
class RawServer {
public:
    using Handler = std::function<void(asio::ip::tcp::socket&)>;

    explicit RawServer(Handler handler) : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
        thread_ = std::thread([this, handler = std::move(handler)] {
            asio::error_code ec;
            asio::ip::tcp::socket socket(io_);
            acceptor_.accept(socket, ec);
            if (!ec) handler(socket);
        });
    }
    ~RawServer() {
        // Shutting the listening socket down wakes an accept still waiting.
        ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
        thread_.join();
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()); }

private:
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    std::thread thread_;
};

// A listener on 127.0.0.1 whose backlog is already full: it never accepts, so
// a connection attempt to it neither succeeds nor fails until given up.
class StalledListener {
public:
    StalledListener() : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}), filler_(io_) {
        acceptor_.listen(0);
        filler_.connect(acceptor_.local_endpoint());
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()); }

private:
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    asio::ip::tcp::socket filler_;
};

// An address on loopback where nothing listens: connections are refused.
inline std::string refusingAddress() {
    asio::io_context io;
    asio::ip::tcp::acceptor probe(io, {asio::ip::make_address("127.0.0.1"), 0});
    auto port = probe.local_endpoint().port();
    return "127.0.0.1:" + std::to_string(port);
}

}  // namespace ts::ofd::testing
