#include "driver/tcp_exchange.h"

#include <array>
#include <string_view>
#include <vector>

#include <asio.hpp>

#include "driver/device_link.h"

namespace ts::driver {
namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr size_t kEndWindow = 50;
constexpr std::array<std::string_view, 6> kEndMarkers{"/>", "</OK>", "</ERROR>", "</ANS>", "</Do>", "</REG>"};

// Runs the io_context until `done` or the deadline; on the deadline the
// socket is closed so the pending operation ends with operation_aborted.
bool runUntil(asio::io_context& io, tcp::socket& socket, const bool& done, Clock::time_point deadline) {
    io.restart();
    while (!done) {
        if (io.run_one_until(deadline) == 0 && Clock::now() >= deadline) {
            asio::error_code ignored;
            socket.close(ignored);
            io.run();  // let the aborted handler run
            return false;
        }
    }
    return true;
}

struct Connection {
    asio::io_context io;
    tcp::socket socket{io};
};

Error dial(Connection& c, const std::string& host, int32_t port, std::chrono::milliseconds timeout) {
    const std::string address = dialAddress(host, port);
    const auto deadline = Clock::now() + timeout;
    tcp::resolver resolver(c.io);
    asio::error_code ec;
    bool done = false;
    tcp::resolver::results_type endpoints;
    resolver.async_resolve(host, std::to_string(port), [&](const asio::error_code& e, tcp::resolver::results_type r) {
        ec = e;
        endpoints = std::move(r);
        done = true;
    });
    c.io.restart();
    while (!done) {
        if (c.io.run_one_until(deadline) == 0 && Clock::now() >= deadline) {
            resolver.cancel();
            c.io.run();
            return Error("dial tcp " + address + ": i/o timeout");
        }
    }
    if (ec) return Error("dial tcp " + address + ": lookup " + host + ": " + ec.message());

    done = false;
    asio::async_connect(c.socket, endpoints, [&](const asio::error_code& e, const tcp::endpoint&) {
        ec = e;
        done = true;
    });
    if (!runUntil(c.io, c.socket, done, deadline)) return Error("dial tcp " + address + ": i/o timeout");
    if (ec) return Error("dial tcp " + address + ": connect: " + ec.message());
    return {};
}

}  // namespace

bool answerComplete(const Bytes& answer) {
    const size_t from = answer.size() > kEndWindow ? answer.size() - kEndWindow : 0;
    const std::string_view tail(reinterpret_cast<const char*>(answer.data()) + from, answer.size() - from);
    for (std::string_view marker : kEndMarkers) {
        if (tail.find(marker) != std::string_view::npos) return true;
    }
    return false;
}

Error probeTcp(const std::string& host, int32_t port, std::chrono::milliseconds timeout) {
    Connection c;
    Error err = dial(c, host, port, timeout);
    asio::error_code ignored;
    c.socket.close(ignored);
    return err;
}

Result<Bytes> tcpExchange(const std::string& host, int32_t port, const Bytes& command,
                          std::chrono::milliseconds timeout) {
    Connection c;
    if (Error err = dial(c, host, port, timeout)) return err;
    const std::string address = dialAddress(host, port);
    const auto deadline = Clock::now() + timeout;
    asio::error_code ec;
    bool done = false;

    // The command in blocks of at most 535 bytes, 0x17 between blocks only.
    static const uint8_t separator = kBlockSeparator;
    for (size_t offset = 0; offset < command.size() || offset == 0; offset += kTcpBlockSize) {
        const size_t n = std::min(kTcpBlockSize, command.size() - offset);
        // The separator goes out in the same write as its block, so the device
        // sees it as the last byte of what it reads.
        const bool last = offset + n >= command.size();
        std::vector<asio::const_buffer> buffers{asio::buffer(command.data() + offset, n)};
        if (!last) buffers.push_back(asio::buffer(&separator, 1));
        done = false;
        asio::async_write(c.socket, buffers,
                          [&](const asio::error_code& e, size_t) {
                              ec = e;
                              done = true;
                          });
        if (!runUntil(c.io, c.socket, done, deadline)) return Error("write tcp " + address + ": i/o timeout");
        if (ec) return Error("write tcp " + address + ": " + ec.message());
        if (last) break;
    }

    Bytes answer;
    answer.reserve(4096);
    std::array<uint8_t, 1024> chunk{};
    for (;;) {
        size_t n = 0;
        done = false;
        c.socket.async_read_some(asio::buffer(chunk), [&](const asio::error_code& e, size_t got) {
            ec = e;
            n = got;
            done = true;
        });
        if (!runUntil(c.io, c.socket, done, deadline)) return Error("read tcp " + address + ": i/o timeout");
        if (ec == asio::error::eof) {
            // The peer closed after answering: what arrived is the answer.
            if (!answer.empty()) return answer;
            return Error("EOF");
        }
        if (ec) return Error("read tcp " + address + ": " + ec.message());
        if (n == 0) continue;
        if (chunk[n - 1] == kBlockSeparator) {
            // More blocks follow; the separator is not part of the answer.
            answer.insert(answer.end(), chunk.begin(), chunk.begin() + n - 1);
            continue;
        }
        answer.insert(answer.end(), chunk.begin(), chunk.begin() + n);
        if (answerComplete(answer)) return answer;
    }
}

}  // namespace ts::driver
