// The background power monitor of one connection: while its device is
// connected it polls the device's power flag on the silent command path to
// notice a restart behind the user's back, and tells its callback whenever
// the flag changes. The connection owns it beside the driver and stops it
// before the driver is disconnected; nothing of it is process-wide.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "driver/driver.h"

namespace ts::app {

// The status row's data for the connected device.
struct KktPanelStatus {
    std::string ModelName;
    std::string SerialNumber;
    int64_t UnsentDocs = 0;  // as known when the monitor started
    bool PowerFlag = false;  // true: the flag reads 1, no restart since it was set
    std::chrono::system_clock::time_point LastUpdate{};
};

// Receives its own copy of the status, on a fresh background thread.
using MonitorCallback = std::function<void(KktPanelStatus)>;

struct MonitorTiming {
    std::chrono::milliseconds startDelay{2000};
    std::chrono::milliseconds tick{3000};
};

class KktMonitor {
public:
    // A stopped monitor of `device`: the status names it with the power flag
    // set. `onChange` (may be empty) hears the start and every change of the flag.
    KktMonitor(std::shared_ptr<driver::Driver> device, const std::string& model, const std::string& serial,
               int64_t unsent, MonitorCallback onChange, MonitorTiming timing = {});
    // Stops the monitor (see stop).
    ~KktMonitor();
    KktMonitor(const KktMonitor&) = delete;
    KktMonitor& operator=(const KktMonitor&) = delete;
    KktMonitor(KktMonitor&&) = delete;
    KktMonitor& operator=(KktMonitor&&) = delete;

    // Marks the status as of now, notifies the callback and starts polling
    // (the first poll after startDelay + tick, then every tick). A second
    // start does nothing.
    void start();
    // Returns when the monitor can no longer reach the device: a poll in
    // progress finishes first. Without a start, or a second time, it does
    // nothing.
    void stop();

    // One poll: reads the power flag and notifies on a change. A failed read
    // changes nothing.
    void checkPowerFlag();

    // A copy of the status as last polled.
    KktPanelStatus status() const;

private:
    struct StopSignal;
    void routine();
    void notify(const KktPanelStatus& copy) const;

    const std::shared_ptr<driver::Driver> device_;
    const MonitorCallback onChange_;
    const MonitorTiming timing_;
    // mu_ guards the status and is never held across a device call or the
    // callback; controlMu_ orders start and stop and is held while the
    // polling thread is joined (the thread itself never takes it).
    mutable std::mutex mu_;
    KktPanelStatus status_;
    std::mutex controlMu_;
    std::shared_ptr<StopSignal> stop_;
    std::thread thread_;
};

}  // namespace ts::app
