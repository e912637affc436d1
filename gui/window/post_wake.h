// What wakes the window thread when a function was posted to it: an eventfd
// watched by a QSocketNotifier on Linux, an event object watched by a
// QWinEventNotifier on Windows (post_wake_posix.cpp, post_wake_windows.cpp).
// signal() is plain system calls, safe from any thread; no thread but the
// window's calls into Qt.
#pragma once

#include <cstdint>
#include <functional>

class QObject;

namespace ts::gui {

class PostWake {
public:
    PostWake();
    ~PostWake();
    PostWake(const PostWake&) = delete;
    PostWake& operator=(const PostWake&) = delete;

    // From any thread: the watcher's callback runs soon on the window thread.
    // Signals that come before the callback has run may be merged into one.
    void signal();
    // On the window thread: calls `onWake` after signals; the watcher is a
    // child of `parent` and ends with it.
    void watch(QObject* parent, std::function<void()> onWake);
    // On the window thread, first thing in the callback: takes the signals
    // so far, so that only later ones wake the thread again.
    void acknowledge();

private:
    std::intptr_t handle_ = -1;  // the eventfd, or the event's HANDLE on Windows
};

}  // namespace ts::gui
