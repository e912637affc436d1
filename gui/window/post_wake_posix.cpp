/*
 * Linux side of PostWake. A nonblocking eventfd counts the signals, and a QSocketNotifier on it
 * calls the callback on the window thread. acknowledge reads the counter back to zero.
 */
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include <QSocketNotifier>

#include "gui/window/post_wake.h"

namespace ts::gui {

PostWake::PostWake() : handle_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PostWake::~PostWake() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

void PostWake::signal() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(static_cast<int>(handle_), &one, sizeof one);
}

void PostWake::watch(QObject* parent, std::function<void()> onWake) {
    auto* notifier = new QSocketNotifier(static_cast<qintptr>(handle_), QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [fn = std::move(onWake)] { fn(); });
}

void PostWake::acknowledge() {
    std::uint64_t count = 0;
    // One 8-byte read returns and resets the whole count, so three signals read as 3 and the
    // descriptor stays quiet until the next write.
    [[maybe_unused]] const auto readBytes = ::read(static_cast<int>(handle_), &count, sizeof count);
}

}  // namespace ts::gui
