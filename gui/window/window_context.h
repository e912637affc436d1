// What every page of the window shares: the connected device, background
// tasks, the way back to the window thread, the dialogs, the log, and the
// status row's count of unsent documents. The main window owns one and hands
// it to each page it builds.
#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "driver/driver.h"
#include "driver/trace/traffic_trace.h"
#include "gui/window/dialogs.h"
#include "gui/window/log.h"
#include "gui/window/task_pool.h"

namespace ts::gui {

class UiPoster;

// The register a handler works on: its driver and the connection it came
// with. Copied into a task, it keeps that driver for the task's whole run.
struct DeviceSession {
    std::shared_ptr<driver::Driver> driver;
    uint64_t connection = 0;  // counts connects and disconnects
    std::string serial;       // the register's factory number, as it identified itself on connecting
    explicit operator bool() const { return driver != nullptr; }
};

// Held while a fiscal or writing operation runs; the operation ends when the
// last copy is gone, on whatever thread that happens.
using ExclusiveHold = std::shared_ptr<void>;

inline constexpr const char* kNoDeviceText = "Нет подключения к ККТ";

// The window keeps this much of its trace in memory: the last 8 MB of events.
inline constexpr size_t kWindowTraceMegabytes = 8;
inline constexpr size_t kWindowTraceBytes = kWindowTraceMegabytes * 1024 * 1024;

class WindowContext : public QObject {
    Q_OBJECT
public:
    // `dialogs` empty: message boxes over `window`. `trace` empty: a trace
    // of its own; either way it keeps the last kWindowTraceBytes in memory.
    WindowContext(QWidget* window, std::shared_ptr<Dialogs> dialogs,
                  std::shared_ptr<driver::TrafficTrace> trace = {});
    ~WindowContext() override;

    // The connected device's driver; empty when none. Any thread. A task
    // takes it once when it starts and keeps that driver for its whole run.
    std::shared_ptr<driver::Driver> currentDriver() const;
    // Window thread only; tells the subscribers when the driver changes.
    // `serial`: the factory number the register gave when it was identified.
    void setCurrentDriver(std::shared_ptr<driver::Driver> driver, std::string serial = {});

    // Window thread: the connected register, or the "Нет подключения к ККТ"
    // box and an empty session.
    DeviceSession connectedDevice();
    // The same without the box; any thread.
    DeviceSession currentDevice() const;
    // True while `session` is still the connected register; any thread.
    bool isCurrent(const DeviceSession& session) const;
    // A restart the connect of `session` found (the power flag at 0 before
    // it was set); the next health check of that session takes it, once.
    // Any thread.
    void noteRestartOnConnect(const DeviceSession& session);
    bool takeRestartOnConnect(const DeviceSession& session);

    // Window thread. A hold for the fiscal or writing operation `what`, or
    // null while another one runs (a line in the log panel says which): one
    // such operation at a time for the whole window, whatever its button.
    // With `connectionWait` (a fiscal operation) the connection waits for it
    // too: nothing disconnects or connects another register until the hold
    // is gone, and connectionWait() says why meanwhile.
    ExclusiveHold beginExclusive(const std::string& what, std::string connectionWait = {});
    bool exclusiveRunning() const { return !exclusive_.expired(); }
    // Window thread: why the connection cannot change now ("Идёт регистрация
    // ККТ 0493001234 — дождитесь её завершения."), or empty when it can.
    std::string connectionWait() const;

    // The one way to work on the connected register. Runs `work(driver)` on
    // the task pool, then `done(result)` on the window thread, but only while
    // the session is still the connected register: a result of a register no
    // longer connected is dropped, with a line in the diagnostic log. `hold`
    // lives until `done` has run or been dropped. `done` takes nothing when
    // `work` returns nothing.
    template <class Work, class Done>
    void runOn(const DeviceSession& session, Work work, Done done, ExclusiveHold hold = {}) {
        using T = std::invoke_result_t<Work&, driver::Driver&>;
        // Pending until `done` has run or been dropped, not only until the work ends.
        std::shared_ptr<void> busy = pendingToken();
        runTask([this, session, work = std::move(work), done = std::move(done), hold = std::move(hold),
                 busy = std::move(busy)]() mutable {
            // The hold and the token go with the result: they end on the
            // window thread, once it has been shown or dropped.
            if constexpr (std::is_void_v<T>) {
                work(*session.driver);
                postIfCurrent(session, [done = std::move(done), hold = std::move(hold),
                                        busy = std::move(busy)]() mutable { done(); });
            } else {
                auto result = std::make_shared<T>(work(*session.driver));
                postIfCurrent(session, [done = std::move(done), result, hold = std::move(hold),
                                        busy = std::move(busy)]() mutable { done(std::move(*result)); });
            }
        });
    }
    // As runOn, for a fiscal operation, whose result must reach the engineer
    // whichever register is connected when it comes: `done(result, current)`
    // always runs on the window thread (only a closing window drops it), and
    // `current` says whether `session` is still the connected register, so
    // that nothing of it is painted on another register's page.
    template <class Work, class Done>
    void runFiscalOn(const DeviceSession& session, Work work, Done done, ExclusiveHold hold) {
        using T = std::invoke_result_t<Work&, driver::Driver&>;
        std::shared_ptr<void> busy = pendingToken();
        runTask([this, session, work = std::move(work), done = std::move(done), hold = std::move(hold),
                 busy = std::move(busy)]() mutable {
            auto result = std::make_shared<T>(work(*session.driver));
            post([this, session, done = std::move(done), result, hold = std::move(hold),
                  busy = std::move(busy)]() mutable { done(std::move(*result), isCurrent(session)); });
        });
    }
    // runOn the connected register; false (the box shown) when there is none.
    template <class Work, class Done>
    bool runOnDevice(Work work, Done done, ExclusiveHold hold = {}) {
        DeviceSession session = connectedDevice();
        if (!session) return false;
        runOn(session, std::move(work), std::move(done), std::move(hold));
        return true;
    }
    // Window thread: an "Ошибка"-titled box (or `title`) with the error's
    // text when `err` is set; true when it was shown.
    bool showFailure(const Error& err, const std::string& title = "Ошибка");

    // Runs `task` on the window's task pool. Never touch a control there:
    // post the change.
    void runTask(std::function<void()> task);
    // Runs `fn` on the window thread, after what is already posted. Any thread;
    // dropped once the window is going away.
    void post(std::function<void()> fn);
    // The same as a value that outlives the window safely (for callbacks the
    // window does not own, such as the monitor's).
    std::shared_ptr<UiPoster> poster() const { return poster_; }
    // From a task: runs `fn` on the window thread and waits until it has
    // returned (a message box closed). False, without waiting on, when the
    // window goes away first.
    bool postAndWait(std::function<void()> fn);

    // Message boxes and questions: window thread only.
    Dialogs& dialogs() { return *dialogs_; }

    // The traffic of every connection since the program started; any thread.
    // Every connection's Config carries it.
    std::shared_ptr<driver::TrafficTrace> trace() const { return trace_; }

    // A line in the log panel (%s, %d, %v, %%); any thread.
    template <class... Values>
    void log(std::string_view format, const Values&... values) {
        logMsg(format, values...);
    }

    // `fn` runs on the window thread after every change of the current
    // driver, while `receiver` lives.
    void onConnectionChanged(QObject* receiver, std::function<void(bool connected)> fn);

    // The status row's "ОФД: %d"; any thread.
    void setOfdCount(int64_t count);
    void onOfdCountChanged(QObject* receiver, std::function<void(int64_t count)> fn);

    // Background tasks still running or queued, and results of runOn not yet
    // shown or dropped (tests wait for none).
    int pendingTasks() const { return pendingTasks_->load(); }
    // Drops later posts and waits for the running tasks: the window is closing.
    void shutDown();

    // Any thread: `fn` runs on the window thread only if `session` is still
    // the connected register then (else dropped with its diagnostic line):
    // for what a task reports on its way, such as a write's progress.
    void postIfCurrent(const DeviceSession& session, std::function<void()> fn);

signals:
    void connectionChanged(bool connected);
    // An exclusive operation began or ended: connectionWait() may differ.
    void exclusiveChanged();
    void ofdCountChanged(qint64 count);

private:
    std::shared_ptr<Dialogs> dialogs_;
    std::shared_ptr<driver::TrafficTrace> trace_;
    std::shared_ptr<UiPoster> poster_;
    mutable std::mutex driverMu_;
    std::shared_ptr<driver::Driver> currentDriver_;
    uint64_t connection_ = 0;        // guarded by driverMu_
    std::string serial_;             // guarded by driverMu_
    uint64_t restartConnection_ = 0;  // the connection whose restart is not yet reported; guarded by driverMu_
    std::weak_ptr<void> exclusive_;  // window thread
    std::string exclusiveWhat_;      // window thread
    std::string exclusiveWait_;      // window thread; empty when the connection need not wait
    // Counts pendingTasks until it is released; any thread, and safe to
    // release after the context is gone.
    std::shared_ptr<void> pendingToken();

    std::shared_ptr<std::atomic<int>> pendingTasks_ = std::make_shared<std::atomic<int>>(0);
    std::atomic<bool> closing_{false};
    TaskPool tasks_{8};
};

}  // namespace ts::gui
