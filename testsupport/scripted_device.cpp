#include "testsupport/scripted_device.h"

#include <pugixml.hpp>

#include "driver/text_encoding.h"
#include "testsupport/loopback_config.h"

namespace ts::testsupport {
namespace {

// A command is complete once it parses as one XML element.
bool complete(const std::string& text) {
    pugi::xml_document doc;
    return doc.load_buffer(text.data(), text.size()) && doc.first_child();
}

}  // namespace

ScriptedTcpDevice::ScriptedTcpDevice()
    : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    port_ = acceptor_.local_endpoint().port();
    thread_ = std::thread([this] { serve(); });
}

ScriptedTcpDevice::~ScriptedTcpDevice() {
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
        char buf[1024];
        bool done = false;
        while (!done) {
            const size_t n = socket.read_some(asio::buffer(buf), ec);
            if (ec) break;
            raw.append(buf, n);
            if (raw.back() == 0x17) continue;
            std::string text;
            for (char c : raw)
                if (c != 0x17) text.push_back(c);
            auto utf8 = driver::toUTF8(text);
            if (complete(utf8.valueOr(text))) {
                const std::string answer = answerFor(utf8.valueOr(text));
                auto encoded = driver::encodeCP1251(answer);
                const auto bytes = encoded.ok() ? encoded.value() : Bytes(answer.begin(), answer.end());
                asio::write(socket, asio::buffer(bytes), ec);
                done = true;
            }
        }
        socket.close(ec);
    }
}

}  // namespace ts::testsupport
