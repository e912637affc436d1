// The window's background tasks: up to a fixed number of threads, started as
// work arrives and kept until the pool goes. Each task is handed to its thread
// under the pool's own mutex, a hand-over the ThreadSanitizer run can see
// (Qt's pool synchronises inside uninstrumented code, so every task looked
// like a race on its own captures).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ts::gui {

class TaskPool {
public:
    explicit TaskPool(size_t maxThreads);
    // Waits for every task, queued ones included, then ends the threads.
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // Queues `task`; a thread takes it at once unless all are busy.
    void start(std::function<void()> task);
    // Returns once no task is queued or running.
    void waitForDone();

private:
    void work();

    const size_t maxThreads_;
    std::mutex mu_;
    std::condition_variable wake_;  // a task queued, or the pool ending
    std::condition_variable done_;  // nothing queued or running
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    size_t waiting_ = 0;  // threads waiting for a task
    size_t running_ = 0;
    bool ending_ = false;
};

}  // namespace ts::gui
