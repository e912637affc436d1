#include "gui/ui_poster.h"

#include <deque>

#include <QMetaObject>
#include <QObject>

namespace ts::gui {

// The functions themselves travel through this queue under its own lock;
// Qt's event only says "run the next one". The hand-over is then plain C++
// that ThreadSanitizer can follow, which Qt's event queue is not.
struct UiPoster::Queue {
    std::mutex mu;
    std::deque<std::function<void()>> functions;
};

namespace {

class PostReceiver : public QObject {
    Q_OBJECT
public:
    PostReceiver(QObject* parent, std::shared_ptr<UiPoster::Queue> queue)
        : QObject(parent), queue_(std::move(queue)) {}

    Q_INVOKABLE void runNext() {
        std::function<void()> fn;
        {
            std::lock_guard lock(queue_->mu);
            if (queue_->functions.empty()) return;
            fn = std::move(queue_->functions.front());
            queue_->functions.pop_front();
        }
        fn();
    }

private:
    std::shared_ptr<UiPoster::Queue> queue_;
};

}  // namespace

UiPoster::UiPoster(QObject* target)
    : queue_(std::make_shared<Queue>()), receiver_(new PostReceiver(target, queue_)) {}

void UiPoster::post(std::function<void()> fn) {
    std::lock_guard lock(mu_);
    if (receiver_ == nullptr) return;
    {
        std::lock_guard queueLock(queue_->mu);
        queue_->functions.push_back(std::move(fn));
    }
    // Queued events of one receiver run in the order they were posted, and
    // are discarded with the receiver (a child of the window).
    QMetaObject::invokeMethod(receiver_, "runNext", Qt::QueuedConnection);
}

void UiPoster::detach() {
    std::lock_guard lock(mu_);
    receiver_ = nullptr;
}

}  // namespace ts::gui

#include "ui_poster.moc"
