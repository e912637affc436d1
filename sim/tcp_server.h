// The simulated register on TCP: one command per connection, its blocks split
// by 0x17, the answer written back in one or more writes. Connections are
// served by an event loop (ServerLoop): a connection waiting for bytes or for
// its answer's delay holds no thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "common/error.h"
#include "sim/answer_writer.h"
#include "sim/command_handler.h"
#include "sim/link_faults.h"
#include "sim/server_loop.h"

namespace ts::sim {

namespace detail {
class TcpListener;  // the accepting side and its connections (tcp_server.cpp)
}

// A command longer than this is no command: the connection is closed without
// an answer. The longest real one, an OFD receipt in hexadecimal, is about
// 130 KB.
inline constexpr std::size_t kMaxCommandBytes = std::size_t{1} << 20;
// A connection that sends nothing for this long is closed, so an idle client
// cannot hold it open for ever.
inline constexpr std::chrono::milliseconds kDefaultIdleLimit{60000};
// A command must have arrived whole this long after its connection was
// accepted: a client trickling a byte now and then cannot keep it open past
// the idle limit. Real commands arrive in milliseconds.
inline constexpr std::chrono::milliseconds kDefaultCommandTimeLimit{60000};

class TcpServer {
public:
    // With an event loop of its own.
    TcpServer(CommandHandler& handler, LinkFaults& faults);
    // On `loop`, shared with other servers (many registers in one process),
    // and with them its budget of unfinished command bytes.
    TcpServer(CommandHandler& handler, LinkFaults& faults, std::shared_ptr<ServerLoop> loop);
    // Answers from `answers` (a replayed trace), with an event loop of its own.
    explicit TcpServer(AnswerSource& answers);
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    // Before start(): how long a connection may stay silent.
    void setIdleLimit(std::chrono::milliseconds limit) { idleLimit_ = limit; }
    // Before start(): how long a command may take to arrive.
    void setCommandTimeLimit(std::chrono::milliseconds limit) { commandTimeLimit_ = limit; }

    // Port 0 picks a free port; port() tells which. After a failure start()
    // may be tried again.
    Error start(const std::string& host, int port);
    // Closes the listener and every connection and returns once none of them
    // can call the handler any more. Never from a thread of the loop.
    void stop();
    int port() const { return port_; }
    // Connections accepted so far (a probe that sends nothing counts too).
    int connectionCount() const;

private:
    std::unique_ptr<AnswerSource> own_;  // the register's answers, when built from a handler
    AnswerSource& answers_;
    std::shared_ptr<ServerLoop> loop_;
    std::shared_ptr<detail::TcpListener> listener_;
    std::chrono::milliseconds idleLimit_ = kDefaultIdleLimit;
    std::chrono::milliseconds commandTimeLimit_ = kDefaultCommandTimeLimit;
    int port_ = 0;
};

}  // namespace ts::sim
