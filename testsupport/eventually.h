// Waiting in tests for something another thread does, without a fixed sleep.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace ts::testsupport {

// Polls `condition` every few milliseconds until it holds or `limit` passes
// (generous: a slow machine must not fail a test, a fault still does), then
// asks once more. `between` runs before each poll: the window tests let Qt
// handle its events there.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20),
                const std::function<void()>& between = {}) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (between) between();
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace ts::testsupport
