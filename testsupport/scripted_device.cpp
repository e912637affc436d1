/*
 * Runs a loopback server on a free port, with a background thread that takes one connection at a
 * time. For each connection it gathers one command, turns it into UTF-8 and picks an answer. It
 * writes that answer back in Windows-1251 and closes the socket. The test thread sets the script
 * and reads the commands under mu_ while the thread serves.
 */
#include "testsupport/scripted_device.h"

#include "driver/answer_end.h"
#include "driver/text_encoding.h"
#include "testsupport/loopback_config.h"

namespace ts::testsupport {

// Port 0 lets the system pick a free port, which is read back into port_ below.
ScriptedTcpDevice::ScriptedTcpDevice()
    : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    port_ = acceptor_.local_endpoint().port();
    // The thread is started last, once the acceptor and port_ are ready.
    thread_ = std::thread([this] { serve(); });
}

ScriptedTcpDevice::~ScriptedTcpDevice() {
    // Wakes the accept that serve waits in, so the thread can end before the join.
    acceptWaker_.wake();
    if (thread_.joinable()) thread_.join();
}

driver::Config ScriptedTcpDevice::config(int64_t timeoutMs) const { return loopbackConfig(port_, timeoutMs); }

void ScriptedTcpDevice::setAnswer(const std::string& command, const std::string& answer) {
    std::lock_guard lock(mu_);
    fixed_[command] = answer;
}

void ScriptedTcpDevice::pushAnswer(const std::string& answer) {
    std::lock_guard lock(mu_);
    queue_.push_back(answer);
}

std::vector<std::string> ScriptedTcpDevice::commands() const {
    std::lock_guard lock(mu_);
    return commands_;
}

void ScriptedTcpDevice::clear() {
    std::lock_guard lock(mu_);
    fixed_.clear();
    queue_.clear();
    commands_.clear();
}

// Every command is recorded, even one with a fixed answer. A fixed answer never uses up the queue.
// For example, with setAnswer("<A/>", "f") and pushAnswer("x"), the commands "<A/>", "<B/>" and
// "<C/>" get "f", "x" and "<OK/>".
std::string ScriptedTcpDevice::answerFor(const std::string& command) {
    std::lock_guard lock(mu_);
    commands_.push_back(command);
    if (auto it = fixed_.find(command); it != fixed_.end()) return it->second;
    if (!queue_.empty()) {
        std::string a = queue_.front();
        queue_.pop_front();
        return a;
    }
    return "<OK/>";
}

void ScriptedTcpDevice::serve() {
    for (;;) {
        asio::error_code ec;
        asio::ip::tcp::socket socket(io_);
        if (!acceptWaker_.accept(acceptor_, socket)) return;
        std::string raw;
        driver::RootTracker root;  // the command ends where its root element closes
        char buf[1024];
        for (;;) {
            // A read error or a closed peer ends the connection with no answer.
            const size_t n = socket.read_some(asio::buffer(buf), ec);
            if (ec) break;
            // 0x17 separates the blocks of a long command; one last means more follow.
            const bool more = buf[n - 1] == 0x17;
            const size_t from = raw.size();
            for (size_t i = 0; i < n; ++i) {
                if (buf[i] != 0x17) raw.push_back(buf[i]);
            }
            // Only the newly appended part is fed, so the tracker sees each byte once.
            root.feed(std::string_view(raw).substr(from));
            // Reading goes on while a 0x17 trailer says more blocks follow or the root element is
            // still open.
            if (more || !root.rootClosed()) continue;
            // Bytes that do not convert are kept as the command as they are.
            const std::string command = driver::toUTF8(raw).valueOr(raw);
            const std::string answer = answerFor(command);
            auto encoded = driver::encodeCP1251(answer);
            // If the answer cannot be encoded, its UTF-8 bytes are sent instead.
            const auto bytes = encoded.ok() ? encoded.value() : Bytes(answer.begin(), answer.end());
            asio::write(socket, asio::buffer(bytes), ec);
            // One command per connection: the socket is closed after one answer.
            break;
        }
        socket.close(ec);
    }
}

}  // namespace ts::testsupport
