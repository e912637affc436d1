// Runs functions on the window thread from any thread. Posts made after the
// window has gone (detach) are dropped, so background tasks and the monitor's
// callback can outlive the window safely.
#pragma once

#include <functional>
#include <mutex>

class QObject;

namespace ts::gui {

class UiPoster {
public:
    explicit UiPoster(QObject* target) : target_(target) {}

    // Queued behind what is already posted; never waits.
    void post(std::function<void()> fn);
    void detach();

private:
    std::mutex mu_;
    QObject* target_;
};

}  // namespace ts::gui
