#include "ofdclient/bounded_run.h"

#include "ofdclient/errors.h"

namespace ts::ofd {

Ending runBounded(asio::io_context& io, const Context& ctx, std::optional<Context::Clock::time_point> limit,
                  const StepStart& start, const std::function<void()>& abort) {
    if (ctx.done()) return Ending::ContextEnded;

    // Whichever is earlier decides: the step's own limit or the context's deadline.
    bool limitIsContexts = false;
    if (auto ctxDeadline = ctx.deadline(); ctxDeadline && (!limit || *ctxDeadline <= *limit)) {
        limit = ctxDeadline;
        limitIsContexts = true;
    }

    bool finished = false;
    Ending ending = Ending::Completed;
    asio::steady_timer timer(io);
    auto stopWith = [&](Ending why) {
        if (finished || ending != Ending::Completed) return;
        ending = why;
        timer.cancel();
        abort();
    };

    io.restart();
    if (limit) {
        timer.expires_at(*limit);
        timer.async_wait([&](const asio::error_code& ec) {
            if (!ec) stopWith(limitIsContexts ? Ending::ContextEnded : Ending::TimedOut);
        });
    }
    // The hook runs on the cancelling thread; all state is touched only here.
    auto hook = ctx.addCancelHook([&] { asio::post(io, [&] { stopWith(Ending::ContextEnded); }); });
    start([&] {
        finished = true;
        timer.cancel();
    });
    io.run();
    ctx.removeCancelHook(hook);
    // A cancel may have posted after run() returned: drain it while the state
    // it refers to is still alive.
    io.restart();
    io.poll();
    return ending;
}

bool pauseFor(asio::io_context& io, const Context& ctx, Context::Clock::duration pause) {
    // No work of its own: only the timer runs, so "timed out" means the pause passed.
    Ending ending = runBounded(io, ctx, Context::Clock::now() + pause, [](std::function<void()>) {}, [] {});
    return ending == Ending::TimedOut;
}

Error endingError(Ending ending, const Context& ctx) {
    if (ending == Ending::TimedOut) return Error("i/o timeout", kKindTimeout);
    Error err = ctx.err();
    return err ? err : ErrContextCanceled;
}

}  // namespace ts::ofd
