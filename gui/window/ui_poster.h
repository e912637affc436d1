// Runs functions on the window thread from any thread. Posts made after the
// window has gone (detach) are dropped, so background tasks and the monitor's
// callback can outlive the window safely.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace ts::gui {

class UiPoster {
public:
    explicit UiPoster(QObject* target);

    // Queued behind what is already posted; never waits.
    void post(std::function<void()> fn);
    void detach();

    struct Queue;

private:
    std::shared_ptr<Queue> queue_;
    std::mutex mu_;
    QObject* receiver_;  // a child of the target; null once detached
};

}  // namespace ts::gui
