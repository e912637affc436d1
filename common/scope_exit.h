// Runs a clean-up when the scope ends, whatever way it ends.
#pragma once

#include <utility>

namespace ts {

template <class F>
class [[nodiscard]] ScopeExit {
public:
    explicit ScopeExit(F action) : action_(std::move(action)) {}
    ~ScopeExit() {
        if (armed_) action_();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

    // The clean-up is no longer wanted (the work it would undo succeeded).
    void release() { armed_ = false; }

private:
    F action_;
    bool armed_ = true;
};

}  // namespace ts
