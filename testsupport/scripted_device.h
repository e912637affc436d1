// A loopback TCP "device" that records each command and answers from a script,
// for tests that check the exact command text and how an answer is read.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "driver/config.h"
#include "sim/accept_waker.h"

namespace ts::testsupport {

class ScriptedTcpDevice {
public:
    ScriptedTcpDevice();
    ~ScriptedTcpDevice();

    int port() const { return port_; }
    driver::Config config(int64_t timeoutMs = 2000) const;

    // The answer (UTF-8, sent in Windows-1251) to one exact command text.
    void setAnswer(const std::string& command, const std::string& answer);
    // Answers used in order for commands without a fixed answer; "<OK/>" after.
    void pushAnswer(const std::string& answer);
    // Commands received, as UTF-8 text, in order.
    std::vector<std::string> commands() const;
    void clear();

private:
    void serve();
    std::string answerFor(const std::string& command);

    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;  // used by the serving thread only while it runs
    sim::AcceptWaker acceptWaker_;
    int port_ = 0;
    mutable std::mutex mu_;
    std::map<std::string, std::string> fixed_;
    std::deque<std::string> queue_;
    std::vector<std::string> commands_;
    std::thread thread_;
};

}  // namespace ts::testsupport
