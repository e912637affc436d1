/*
 * Holds a shared byte budget for unfinished commands, and the thread pool that runs the loop's
 * io_context.
 */
#include "sim/server_loop.h"

#include <algorithm>

namespace ts::sim {

bool CommandBudget::take(std::size_t bytes) {
    std::size_t used = used_.load();
    do {
        // The check is written as used > limit - bytes so that nothing wraps. Checking bytes >
        // limit first keeps limit - bytes from underflowing. For example, with limit 100, used 60
        // and bytes 50, 60 > 50 refuses.
        if (bytes > limit_.load() || used > limit_.load() - bytes) return false;
    } while (!used_.compare_exchange_weak(used, used + bytes));
    return true;
}

ServerLoop::ServerLoop(unsigned threads) : work_(asio::make_work_guard(io_)) {
    // hardware_concurrency() may return 0; the floor of two still applies.
    if (threads == 0) threads = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { io_.run(); });
}

ServerLoop::~ServerLoop() {
    work_.reset();
    io_.stop();
    for (auto& t : threads_) t.join();
}

}  // namespace ts::sim
