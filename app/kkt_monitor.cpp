#include "app/kkt_monitor.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/diagnostic_log.h"

namespace ts::app {
namespace {

// The stop signal of one monitor run.
struct StopSignal {
    std::mutex mu;
    std::condition_variable cv;
    bool stopped = false;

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
        return cv.wait_until(lock, deadline, [this] { return stopped; });
    }
};

struct MonitorRun {
    std::shared_ptr<StopSignal> stop;
    std::thread thread;
};

// monitorMu guards the status, the callback and the stop signal, and is never
// held across a device call or the callback. controlMu orders starts and stops
// and is held while a stopped run is joined; the run itself never takes it.
std::mutex monitorMu;
KktPanelStatus status;
MonitorCallback updateCallback;
MonitorTiming timing;

std::mutex controlMu;
struct Runs {
    MonitorRun current;
    // A monitor still running when the process ends is stopped here, so its
    // thread is never destroyed while joinable.
    ~Runs() {
        if (current.stop) current.stop->raise();
        if (current.thread.joinable()) current.thread.join();
    }
} runs;

void notify(const KktPanelStatus& copy) {
    MonitorCallback callback;
    {
        std::lock_guard lock(monitorMu);
        callback = updateCallback;
    }
    if (!callback) return;
    std::thread([callback = std::move(callback), copy] { callback(copy); }).detach();
}

void monitorRoutine(std::shared_ptr<driver::Driver> device, std::shared_ptr<StopSignal> stop, MonitorTiming t) {
    auto next = std::chrono::steady_clock::now() + t.startDelay;
    if (stop->waitUntil(next)) return;
    for (;;) {
        next += t.tick;
        if (stop->waitUntil(next)) return;
        checkPowerFlag(*device);
        // A poll that waited long behind other commands does not cause a burst.
        const auto now = std::chrono::steady_clock::now();
        if (next < now) next = now;
    }
}

// Signals the running monitor, if any, and waits for its thread. controlMu held.
bool stopRunLocked() {
    MonitorRun run = std::move(runs.current);
    runs.current = {};
    if (!run.stop) return false;
    run.stop->raise();
    if (run.thread.joinable()) run.thread.join();
    return true;
}

}  // namespace

void StartMonitor(std::shared_ptr<driver::Driver> device, const std::string& model, const std::string& serial,
                  int64_t unsent) {
    std::lock_guard control(controlMu);
    stopRunLocked();

    KktPanelStatus copy;
    MonitorTiming t;
    {
        std::lock_guard lock(monitorMu);
        status.ModelName = model;
        status.SerialNumber = serial;
        status.UnsentDocs = unsent;
        status.PowerFlag = true;
        status.LastUpdate = std::chrono::system_clock::now();
        copy = status;
        t = timing;
    }
    notify(copy);

    auto stop = std::make_shared<StopSignal>();
    runs.current.stop = stop;
    runs.current.thread = std::thread(monitorRoutine, std::move(device), stop, t);
    diagLog("[MONITOR] Мониторинг ККТ запущен (Тихий режим)");
}

void StopMonitor() {
    std::lock_guard control(controlMu);
    if (stopRunLocked()) diagLog("[MONITOR] Мониторинг ККТ остановлен");
}

void SetUpdateCallback(MonitorCallback callback) {
    std::lock_guard lock(monitorMu);
    updateCallback = std::move(callback);
}

void checkPowerFlag(driver::Driver& device) {
    Result<bool> flag = device.GetPowerFlag();
    if (!flag.ok()) return;

    KktPanelStatus copy;
    {
        std::lock_guard lock(monitorMu);
        const bool old = status.PowerFlag;
        status.PowerFlag = flag.value();
        status.LastUpdate = std::chrono::system_clock::now();
        if (old == status.PowerFlag || !updateCallback) return;
        copy = status;
    }
    diagLog(copy.PowerFlag ? "[MONITOR] Питание восстановлено/подтверждено."
                           : "[MONITOR] ВНИМАНИЕ: Обнаружена перезагрузка ККТ! (Флаг сброшен)");
    notify(copy);
}

KktPanelStatus monitorStatus() {
    std::lock_guard lock(monitorMu);
    return status;
}

void setMonitorTiming(MonitorTiming t) {
    std::lock_guard lock(monitorMu);
    timing = t;
}

}  // namespace ts::app
