// What every page of the window shares: the connected device, background
// tasks, the way back to the window thread, the dialogs, the log, and the
// status row's count of unsent documents. The main window owns one and hands
// it to each page it builds.
#pragma once

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "driver/driver.h"
#include "gui/dialogs.h"
#include "gui/log.h"

namespace ts::gui {

class UiPoster;

class WindowContext : public QObject {
    Q_OBJECT
public:
    // `dialogs` empty: message boxes over `window`.
    WindowContext(QWidget* window, std::shared_ptr<Dialogs> dialogs);
    ~WindowContext() override;

    // The connected device's driver; empty when none. Any thread. A task
    // takes it once when it starts and keeps that driver for its whole run.
    std::shared_ptr<driver::Driver> currentDriver() const;
    // Window thread only; tells the subscribers when the driver changes.
    void setCurrentDriver(std::shared_ptr<driver::Driver> driver);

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

    // Background tasks still running or queued (tests wait for none).
    int pendingTasks() const { return pendingTasks_.load(); }
    // Drops later posts and waits for the running tasks: the window is closing.
    void shutDown();

signals:
    void connectionChanged(bool connected);
    void ofdCountChanged(qint64 count);

private:
    std::shared_ptr<Dialogs> dialogs_;
    std::shared_ptr<UiPoster> poster_;
    mutable std::mutex driverMu_;
    std::shared_ptr<driver::Driver> currentDriver_;
    std::atomic<int> pendingTasks_{0};
    std::atomic<bool> closing_{false};
    QThreadPool tasks_;
};

}  // namespace ts::gui
