// Collects the lines a logger callback receives, from any thread.
#pragma once

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace ts::testsupport {

class LogCapture {
public:
    // The callback to hand to a driver, transport or client; it must not
    // outlive the capture.
    std::function<void(const std::string&)> logger() {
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
        std::lock_guard lock(mu_);
        return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
    }

private:
    mutable std::mutex mu_;
    std::vector<std::string> lines_;
};

}  // namespace ts::testsupport
