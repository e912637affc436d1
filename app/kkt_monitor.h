// The background power monitor: while a device is connected it polls the
// device's power flag on the silent command path to notice a restart behind
// the user's back, and tells a registered callback whenever the flag changes.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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

// Replaces the running monitor, if any, by one polling `driver`.
void StartMonitor(std::shared_ptr<driver::Driver> driver, const std::string& model, const std::string& serial,
                  int64_t unsent);

// Returns when the stopped monitor can no longer reach the device: a poll in
// progress finishes first. Without a running monitor it does nothing.
void StopMonitor();

// Stays registered for the rest of the process; a later call replaces it.
void SetUpdateCallback(MonitorCallback callback);

// One poll: reads the power flag and notifies on a change. A failed read
// changes nothing.
void checkPowerFlag(driver::Driver& device);

// A copy of the status as last polled.
KktPanelStatus monitorStatus();

// Delays of the monitors started from now on (tests shorten them).
void setMonitorTiming(MonitorTiming timing);

}  // namespace ts::app
