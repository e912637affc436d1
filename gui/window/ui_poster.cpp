#include "gui/window/ui_poster.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <deque>

#include <QObject>
#include <QSocketNotifier>

namespace ts::gui {

// The functions travel through this queue under its own lock, and a posting
// thread only writes to an eventfd that the window thread's event loop
// watches: no thread but the window's calls into Qt, and the hand-over is
// plain C++ that ThreadSanitizer can follow.
struct UiPoster::Queue {
    std::mutex mu;
    std::deque<std::function<void()>> functions;
    int eventFd = -1;

    ~Queue() {
        if (eventFd >= 0) ::close(eventFd);
    }
};

namespace {

class PostReceiver : public QObject {
public:
    PostReceiver(QObject* parent, std::shared_ptr<UiPoster::Queue> queue)
        : QObject(parent), queue_(std::move(queue)), notifier_(queue_->eventFd, QSocketNotifier::Read, this) {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { runPosted(); });
    }

private:
    // Runs what was posted, in order. A function may delete the window and
    // this receiver with it, so nothing of this object is used after the swap.
    void runPosted() {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto readBytes = ::read(queue_->eventFd, &count, sizeof count);
        std::deque<std::function<void()>> functions;
        {
            std::lock_guard lock(queue_->mu);
            functions.swap(queue_->functions);
        }
        for (auto& fn : functions) fn();
    }

    std::shared_ptr<UiPoster::Queue> queue_;
    QSocketNotifier notifier_;
};

std::shared_ptr<UiPoster::Queue> makeQueue() {
    auto queue = std::make_shared<UiPoster::Queue>();
    queue->eventFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return queue;
}

}  // namespace

UiPoster::UiPoster(QObject* target) : queue_(makeQueue()), receiver_(new PostReceiver(target, queue_)) {}

void UiPoster::post(std::function<void()> fn) {
    std::lock_guard lock(mu_);
    if (receiver_ == nullptr) return;
    {
        std::lock_guard queueLock(queue_->mu);
        queue_->functions.push_back(std::move(fn));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(queue_->eventFd, &one, sizeof one);
}

void UiPoster::detach() {
    std::lock_guard lock(mu_);
    receiver_ = nullptr;
}

}  // namespace ts::gui
