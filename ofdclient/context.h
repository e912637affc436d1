// A cancellation token with an optional deadline, owned by the caller of a
// network operation. Copies share one state, so another thread holding a copy
// can cancel an operation in progress.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "common/error.h"

namespace ts::ofd {

class Context {
public:
    using Clock = std::chrono::steady_clock;

    // Never expires; ends only when cancelled.
    Context();
    static Context withDeadline(Clock::time_point deadline);
    static Context withTimeout(Clock::duration timeout);

    // Ends the context; idempotent, callable from any thread.
    void cancel() const;

    bool done() const;
    // ErrContextCanceled or ErrDeadlineExceeded once done; success before.
    Error err() const;
    std::optional<Clock::time_point> deadline() const;

    // Calls `fn` once when cancel() is called (at once if already cancelled).
    // `fn` runs under the context's lock: it must be short and must not call
    // back into the context. After removeCancelHook returns, `fn` is not running
    // and will not run.
    std::uint64_t addCancelHook(std::function<void()> fn) const;
    void removeCancelHook(std::uint64_t id) const;

private:
    struct State;
    explicit Context(std::optional<Clock::time_point> deadline);
    std::shared_ptr<State> state_;
};

}  // namespace ts::ofd
