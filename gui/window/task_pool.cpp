#include "gui/window/task_pool.h"

namespace ts::gui {

TaskPool::TaskPool(size_t maxThreads) : maxThreads_(maxThreads) {}

TaskPool::~TaskPool() {
    waitForDone();
    {
        std::lock_guard lock(mu_);
        ending_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void TaskPool::start(std::function<void()> task) {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(task));
    // A task blocked on the device must not hold up the next one: a thread of
    // its own for every task beyond the waiting threads, up to the limit.
    if (queue_.size() > waiting_ && threads_.size() < maxThreads_) {
        threads_.emplace_back([this] { work(); });
    } else {
        wake_.notify_one();
    }
}

void TaskPool::waitForDone() {
    std::unique_lock lock(mu_);
    done_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
}

void TaskPool::work() {
    std::unique_lock lock(mu_);
    for (;;) {
        ++waiting_;
        wake_.wait(lock, [this] { return !queue_.empty() || ending_; });
        --waiting_;
        if (queue_.empty()) return;  // ending
        std::function<void()> task = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        lock.unlock();
        task();
        task = nullptr;  // its captures go before the pool counts it done
        lock.lock();
        --running_;
        if (queue_.empty() && running_ == 0) done_.notify_all();
    }
}

}  // namespace ts::gui
