/*
 * Runs one connection's power-flag poll on its own thread. status_ is guarded by mu_ and read by
 * status(). controlMu_ serialises start and stop. The thread waits on a StopSignal between polls,
 * so stop wakes it at once. Every change is passed, as a copy, to onChange_ on a detached thread.
 */
#include "app/connection/kkt_monitor.h"

#include <condition_variable>

#include "app/diagnostic_log.h"

namespace ts::app {

// The stop signal of one monitor run.
struct KktMonitor::StopSignal {
    // Held through a shared_ptr, so the polling thread keeps its own reference for its whole run.
    std::mutex mu;
    std::condition_variable cv;
    bool stopped = false;

    // The flag is set under the lock and notified after it is released. The predicate wait in
    // waitUntil sees a raise even if it came before the wait began.
    void raise() {
        {
            std::lock_guard lock(mu);
            stopped = true;
        }
        cv.notify_all();
    }
    // Waits until `deadline`; true when stopped meanwhile.
    bool waitUntil(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mu);
        // The predicate form returns the flag itself: true when stopped, false when the deadline
        // passed first.
        return cv.wait_until(lock, deadline, [this] { return stopped; });
    }
};

KktMonitor::KktMonitor(std::shared_ptr<driver::Driver> device, const std::string& model, const std::string& serial,
                       int64_t unsent, MonitorCallback onChange, MonitorTiming timing)
    : device_(std::move(device)), onChange_(std::move(onChange)), timing_(timing) {
    status_.ModelName = model;
    status_.SerialNumber = serial;
    status_.UnsentDocs = unsent;
    status_.PowerFlag = true;
    status_.LastUpdate = std::chrono::system_clock::now();
}

KktMonitor::~KktMonitor() { stop(); }

void KktMonitor::start() {
    std::lock_guard control(controlMu_);
    // stop_ is never reset by stop, so once started a monitor cannot be started again, even after
    // stop.
    if (stop_) return;
    KktPanelStatus copy;
    {
        std::lock_guard lock(mu_);
        status_.PowerFlag = true;
        status_.LastUpdate = std::chrono::system_clock::now();
        // The copy is taken under mu_ and the callback is notified outside it.
        copy = status_;
    }
    notify(copy);
    // stop_ is assigned before the thread starts, so routine always finds it set.
    stop_ = std::make_shared<StopSignal>();
    thread_ = std::thread([this] { routine(); });
    diagLog("[MONITOR] Мониторинг ККТ запущен (Тихий режим)");
}

void KktMonitor::stop() {
    std::lock_guard control(controlMu_);
    // After the first stop has joined, the thread is no longer joinable, so a second stop returns
    // here.
    if (!stop_ || !thread_.joinable()) return;
    stop_->raise();
    thread_.join();
    diagLog("[MONITOR] Мониторинг ККТ остановлен");
}

void KktMonitor::routine() {
    // stop_ is set before the thread starts and never replaced while it runs.
    const std::shared_ptr<StopSignal> stop = stop_;
    // With the default timing, startDelay 2000 and tick 3000, polls fall at 5 s, 8 s, 11 s and so
    // on after start.
    auto next = std::chrono::steady_clock::now() + timing_.startDelay;
    if (stop->waitUntil(next)) return;
    for (;;) {
        next += timing_.tick;
        if (stop->waitUntil(next)) return;
        checkPowerFlag();
        // A poll that waited long behind other commands does not cause a burst.
        const auto now = std::chrono::steady_clock::now();
        // If a poll ends at 12 s against a deadline of 8 s, next is reset to 12 s and the
        // following poll comes at 15 s rather than immediately.
        if (next < now) next = now;
    }
}

void KktMonitor::notify(const KktPanelStatus& copy) const {
    if (!onChange_) return;
    // Each notification gets its own detached thread holding copies of the callback and status,
    // not this. Callbacks may therefore run concurrently, out of order, or after the monitor is
    // gone.
    std::thread([callback = onChange_, copy] { callback(copy); }).detach();
}

void KktMonitor::checkPowerFlag() {
    Result<bool> flag = device_->GetPowerFlag();
    // A failed read leaves the whole status, LastUpdate included, unchanged.
    if (!flag.ok()) return;

    KktPanelStatus copy;
    {
        std::lock_guard lock(mu_);
        const bool old = status_.PowerFlag;
        status_.PowerFlag = flag.value();
        status_.LastUpdate = std::chrono::system_clock::now();
        // LastUpdate is refreshed on every successful poll. An unchanged flag, or no callback,
        // returns before the log line.
        if (old == status_.PowerFlag || !onChange_) return;
        copy = status_;
    }
    diagLog(copy.PowerFlag ? "[MONITOR] Питание восстановлено/подтверждено."
                           : "[MONITOR] ВНИМАНИЕ: Обнаружена перезагрузка ККТ! (Флаг сброшен)");
    notify(copy);
}

KktPanelStatus KktMonitor::status() const {
    std::lock_guard lock(mu_);
    return status_;
}

}  // namespace ts::app
