#include "gui/ui_poster.h"

#include <QMetaObject>
#include <QObject>

namespace ts::gui {

void UiPoster::post(std::function<void()> fn) {
    std::lock_guard lock(mu_);
    // Queued events of one receiver run in the order they were posted, and
    // are discarded with the receiver.
    if (target_ != nullptr) QMetaObject::invokeMethod(target_, std::move(fn), Qt::QueuedConnection);
}

void UiPoster::detach() {
    std::lock_guard lock(mu_);
    target_ = nullptr;
}

}  // namespace ts::gui
