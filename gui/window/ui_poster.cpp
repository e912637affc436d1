#include "gui/window/ui_poster.h"

#include <deque>

#include <QObject>

#include "gui/window/post_wake.h"

namespace ts::gui {

// The functions travel through this queue under its own lock, and a posting
// thread only signals a PostWake that the window thread's event loop
// watches: no thread but the window's calls into Qt, and the hand-over is
// plain C++ that ThreadSanitizer can follow. The queue outlives the window
// while any poster holds it, so a late post signals a live wake.
struct UiPoster::Queue {
    std::mutex mu;
    std::deque<std::function<void()>> functions;
    PostWake wake;
};

namespace {

class PostReceiver : public QObject {
public:
    PostReceiver(QObject* parent, std::shared_ptr<UiPoster::Queue> queue)
        : QObject(parent), queue_(std::move(queue)) {
        queue_->wake.watch(this, [this] { runPosted(); });
    }

private:
    // Runs what was posted, in order. A function may delete the window and
    // this receiver with it, so nothing of this object is used after the swap.
    void runPosted() {
        queue_->wake.acknowledge();
        std::deque<std::function<void()>> functions;
        {
            std::lock_guard lock(queue_->mu);
            functions.swap(queue_->functions);
        }
        for (auto& fn : functions) fn();
    }

    std::shared_ptr<UiPoster::Queue> queue_;
};

}  // namespace

UiPoster::UiPoster(QObject* target) : queue_(std::make_shared<Queue>()), receiver_(new PostReceiver(target, queue_)) {}

void UiPoster::post(std::function<void()> fn) {
    std::lock_guard lock(mu_);
    if (receiver_ == nullptr) return;
    {
        std::lock_guard queueLock(queue_->mu);
        queue_->functions.push_back(std::move(fn));
    }
    queue_->wake.signal();
}

void UiPoster::detach() {
    std::lock_guard lock(mu_);
    receiver_ = nullptr;
}

}  // namespace ts::gui
