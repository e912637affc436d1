/*
 * Keeps the window's shared state and the hand-overs between threads. The driver, the serial and a
 * connection counter are guarded by driverMu_, so pool threads can copy sessions while the window
 * thread changes them. Results checked against the counter are dropped when stale. Tasks go to the
 * TaskPool and results come back through the UiPoster, and pendingToken counts both until they
 * end.
 */
#include "gui/window/window_context.h"

#include <QThread>

#include <chrono>
#include <condition_variable>

#include "app/diagnostic_log.h"
#include "gui/window/ui_poster.h"

namespace ts::gui {

WindowContext::WindowContext(QWidget* window, std::shared_ptr<Dialogs> dialogs,
                             std::shared_ptr<driver::TrafficTrace> trace)
    : dialogs_(std::move(dialogs)), trace_(std::move(trace)), poster_(std::make_shared<UiPoster>(this)) {
    if (!dialogs_) dialogs_ = std::make_shared<MessageBoxDialogs>(window);
    if (!trace_) trace_ = std::make_shared<driver::TrafficTrace>("tallyscope");
    // A trace passed in is bounded as well, not only the one made here.
    trace_->keepInMemory(kWindowTraceBytes);
    // Device calls wait on the driver's lock, not on the pool: room for a
    // search, a refresh and a quick operation at once.
}

WindowContext::~WindowContext() { shutDown(); }

std::shared_ptr<driver::Driver> WindowContext::currentDriver() const {
    std::lock_guard lock(driverMu_);
    return currentDriver_;
}

void WindowContext::setCurrentDriver(std::shared_ptr<driver::Driver> driver, std::string serial) {
    bool changed = false;
    {
        std::lock_guard lock(driverMu_);
        // Only a different driver counts as a change; setting the same driver again keeps the
        // connection number and emits nothing.
        changed = currentDriver_ != driver;
        if (changed) ++connection_;
        currentDriver_ = std::move(driver);
        serial_ = currentDriver_ ? std::move(serial) : std::string();
    }
    // Emitted after the lock is released, so slots may call currentDriver or currentDevice without
    // deadlock.
    if (changed) emit connectionChanged(currentDriver() != nullptr);
}

DeviceSession WindowContext::currentDevice() const {
    std::lock_guard lock(driverMu_);
    return {currentDriver_, connection_, serial_};
}

DeviceSession WindowContext::connectedDevice() {
    DeviceSession session = currentDevice();
    if (!session) dialogs_->showError("Ошибка", kNoDeviceText);
    return session;
}

bool WindowContext::isCurrent(const DeviceSession& session) const {
    std::lock_guard lock(driverMu_);
    // A disconnect and a reconnect of the same driver bump connection_ twice, so an older session
    // fails here even though the pointers match.
    return session.driver && session.driver == currentDriver_ && session.connection == connection_;
}

void WindowContext::noteRestartOnConnect(const DeviceSession& session) {
    std::lock_guard lock(driverMu_);
    restartConnection_ = session.connection;
}

bool WindowContext::takeRestartOnConnect(const DeviceSession& session) {
    std::lock_guard lock(driverMu_);
    // Zero means no restart noted, so a default session never takes one; a hit clears the note, so
    // it is reported once.
    if (session.connection == 0 || restartConnection_ != session.connection) return false;
    restartConnection_ = 0;
    return true;
}

ExclusiveHold WindowContext::beginExclusive(const std::string& what, std::string connectionWait) {
    if (exclusiveRunning()) {
        log("Операция «%s» ещё выполняется: «%s» не начата.", exclusiveWhat_, what);
        return {};
    }
    // The last copy may go on any thread; the window hears of it on its own,
    // at once when it goes there (the controls follow in the same turn). The
    // poster, weakly held, tells whether the context still lives.
    std::weak_ptr<UiPoster> poster = poster_;
    // The int is only a token whose lifetime the weak exclusive_ tracks; its deleter announces the
    // end.
    ExclusiveHold hold(new int(0), [this, poster](int* held) {
        delete held;
        std::shared_ptr<UiPoster> p = poster.lock();
        if (!p) return;
        if (QThread::currentThread() == thread()) {
            emit exclusiveChanged();
        } else {
            p->post([this] { emit exclusiveChanged(); });
        }
    });
    exclusive_ = hold;
    exclusiveWhat_ = what;
    exclusiveWait_ = std::move(connectionWait);
    emit exclusiveChanged();
    return hold;
}

std::string WindowContext::connectionWait() const { return exclusiveRunning() ? exclusiveWait_ : std::string(); }

bool WindowContext::showFailure(const Error& err, const std::string& title) {
    if (!err) return false;
    dialogs_->showError(title, err.message());
    return true;
}

void WindowContext::postIfCurrent(const DeviceSession& session, std::function<void()> fn) {
    post([this, session, fn = std::move(fn)] {
        if (!isCurrent(session)) {
            app::diagLog("[GUI] Результат от ККТ, которая уже не подключена, отброшен");
            return;
        }
        fn();
    });
}

std::shared_ptr<void> WindowContext::pendingToken() {
    ++*pendingTasks_;
    // The deleter captures the shared counter, not this, so a token released after the context is
    // destroyed still decrements a live atomic.
    return std::shared_ptr<void>(nullptr, [count = pendingTasks_](void*) { --*count; });
}

void WindowContext::runTask(std::function<void()> task) {
    tasks_.start([task = std::move(task), busy = pendingToken()] { task(); });
}

void WindowContext::post(std::function<void()> fn) { poster_->post(std::move(fn)); }

bool WindowContext::postAndWait(std::function<void()> fn) {
    struct Done {
        std::mutex mu;
        std::condition_variable cv;
        bool ran = false;
        bool finished = false;
    };
    auto done = std::make_shared<Done>();
    // Marks the wait over once the function has run or its post was dropped.
    std::shared_ptr<void> finish(nullptr, [done](void*) {
        std::lock_guard lock(done->mu);
        done->finished = true;
        done->cv.notify_all();
    });
    post([fn = std::move(fn), finish, done] {
        fn();
        std::lock_guard lock(done->mu);
        done->ran = true;
    });
    // Only the posted lambda holds finish now. Its destruction wakes the wait below, whether fn
    // ran or UiPoster::post dropped it after detach.
    finish.reset();
    std::unique_lock lock(done->mu);
    // A post still queued when the window closes never runs: stop waiting then.
    while (!done->cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return done->finished; })) {
        if (closing_) return false;
    }
    // Finished without ran means the post was dropped before it ran.
    return done->ran;
}

void WindowContext::onConnectionChanged(QObject* receiver, std::function<void(bool)> fn) {
    connect(this, &WindowContext::connectionChanged, receiver, [fn = std::move(fn)](bool connected) { fn(connected); });
}

void WindowContext::setOfdCount(int64_t count) {
    // On the window thread at once, so that it shows together with what set it.
    if (QThread::currentThread() == thread()) {
        emit ofdCountChanged(count);
        return;
    }
    post([this, count] { emit ofdCountChanged(count); });
}

void WindowContext::onOfdCountChanged(QObject* receiver, std::function<void(int64_t)> fn) {
    connect(this, &WindowContext::ofdCountChanged, receiver, [fn = std::move(fn)](qint64 count) { fn(count); });
}

void WindowContext::shutDown() {
    // closing_ is set first, so a task blocked in postAndWait gives up within 50 ms instead of
    // keeping waitForDone waiting on a post that detach dropped.
    closing_ = true;
    poster_->detach();
    tasks_.waitForDone();
}

}  // namespace ts::gui
