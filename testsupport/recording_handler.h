// A simulated register that answers with a test's function and remembers
// every command it was given.
#pragma once

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sim/command_handler.h"

namespace ts::testsupport {

class RecordingHandler : public sim::CommandHandler {
public:
    explicit RecordingHandler(std::function<std::string(const std::string&)> answer)
        : answer_(std::move(answer)) {}

    std::string handle(const std::string& command) override {
        std::lock_guard lock(mu_);
        commands_.push_back(command);
        return answer_(command);
    }
    std::vector<std::string> commands() const {
        std::lock_guard lock(mu_);
        return commands_;
    }
    // How many times this exact command came.
    size_t count(const std::string& command) const {
        std::lock_guard lock(mu_);
        return static_cast<size_t>(std::count(commands_.begin(), commands_.end(), command));
    }

private:
    std::function<std::string(const std::string&)> answer_;
    mutable std::mutex mu_;
    std::vector<std::string> commands_;
};

}  // namespace ts::testsupport
