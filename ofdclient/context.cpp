/*
 * Keeps the state shared by all Context copies under one mutex: a cancelled flag, an optional
 * deadline, and cancel hooks keyed by id. Cancel runs the hooks, while the deadline is compared
 * with the clock only when err is called.
 */
#include "ofdclient/context.h"

#include <map>
#include <mutex>

#include "ofdclient/errors.h"

namespace ts::ofd {

struct Context::State {
    std::mutex mu;
    bool cancelled = false;
    std::optional<Clock::time_point> deadline;
    // Ids start at 1, so the 0 returned for a hook that ran at once never names a stored hook.
    std::uint64_t nextHook = 1;
    std::map<std::uint64_t, std::function<void()>> hooks;
};

Context::Context() : Context(std::nullopt) {}

Context::Context(std::optional<Clock::time_point> deadline) : state_(std::make_shared<State>()) {
    state_->deadline = deadline;
}

Context Context::withDeadline(Clock::time_point deadline) { return Context(deadline); }

Context Context::withTimeout(Clock::duration timeout) { return Context(Clock::now() + timeout); }

void Context::cancel() const {
    std::lock_guard lock(state_->mu);
    if (state_->cancelled) return;
    state_->cancelled = true;
    // Hooks run with the lock held, which is why removeCancelHook can promise a hook is not
    // running once it returns. Clearing them keeps each hook to one call.
    for (auto& [id, hook] : state_->hooks) hook();
    state_->hooks.clear();
}

bool Context::done() const { return err().failed(); }

Error Context::err() const {
    std::lock_guard lock(state_->mu);
    // Cancellation is reported ahead of an expired deadline.
    if (state_->cancelled) return ErrContextCanceled;
    if (state_->deadline && Clock::now() >= *state_->deadline) return ErrDeadlineExceeded;
    return Error();
}

std::optional<Context::Clock::time_point> Context::deadline() const {
    std::lock_guard lock(state_->mu);
    return state_->deadline;
}

std::uint64_t Context::addCancelHook(std::function<void()> fn) const {
    std::lock_guard lock(state_->mu);
    if (state_->cancelled) {
        fn();
        return 0;
    }
    std::uint64_t id = state_->nextHook++;
    state_->hooks.emplace(id, std::move(fn));
    return id;
}

void Context::removeCancelHook(std::uint64_t id) const {
    std::lock_guard lock(state_->mu);
    state_->hooks.erase(id);
}

}  // namespace ts::ofd
