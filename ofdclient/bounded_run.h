// Runs one asynchronous step on an io_context so that it ends when it
// completes, when its time limit passes, or at once when the caller's context
// is cancelled or expires — whichever comes first.
#pragma once

#include <asio.hpp>
#include <chrono>
#include <functional>
#include <optional>

#include "common/error.h"
#include "ofdclient/context.h"

namespace ts::ofd {

enum class Ending { Completed, TimedOut, ContextEnded };

using StepStart = std::function<void(std::function<void()> done)>;

// `start(done)` begins the work; its completion handler must call done().
// `abort()` must make the work complete promptly (cancel or close).
Ending runBounded(asio::io_context& io, const Context& ctx, std::optional<Context::Clock::time_point> limit,
                  const StepStart& start, const std::function<void()>& abort);

// Waits `pause`; false when the context ended first.
bool pauseFor(asio::io_context& io, const Context& ctx, Context::Clock::duration pause);

// The error for a step that did not complete: the context's own error, or
// "i/o timeout" when the step's own limit passed.
Error endingError(Ending ending, const Context& ctx);

}  // namespace ts::ofd
