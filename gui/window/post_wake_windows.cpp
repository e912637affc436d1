#include <windows.h>

#include <QWinEventNotifier>

#include "gui/window/post_wake.h"

namespace ts::gui {
namespace {

HANDLE eventOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

// An auto-reset event: the notifier's wait takes the signal, so one wake
// runs the callback once and the next SetEvent wakes it again.
PostWake::PostWake() : handle_(reinterpret_cast<std::intptr_t>(::CreateEventW(nullptr, FALSE, FALSE, nullptr))) {}

PostWake::~PostWake() {
    if (handle_ != 0) ::CloseHandle(eventOf(handle_));
}

void PostWake::signal() { ::SetEvent(eventOf(handle_)); }

void PostWake::watch(QObject* parent, std::function<void()> onWake) {
    auto* notifier = new QWinEventNotifier(eventOf(handle_), parent);
    QObject::connect(notifier, &QWinEventNotifier::activated, parent, [fn = std::move(onWake)] { fn(); });
}

void PostWake::acknowledge() {}  // the wait has already reset the event

}  // namespace ts::gui
