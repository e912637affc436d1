// Connecting to a device, shared by the desktop program and tallyscope-cli:
// what the user typed becomes a Config and a connected driver. The desktop
// program then identifies the device, remembers its profile, marks the power
// state normal and watches it; the threads those steps run on are its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/connection/connection_profiles.h"
#include "app/connection/kkt_monitor.h"
#include "common/error.h"
#include "driver/config.h"
#include "driver/driver.h"
#include "driver/orvek_driver.h"

namespace ts::app {

inline const std::string kProfileNotFoundWarning = "[WARN] Профиль не найден, строка разбирается как адрес...";

struct ResolvedTarget {
    driver::Config config;         // Timeout 3000, no logger
    ProfileRef profile;            // the saved profile the text names, if any
    bool profileNotFound = false;  // a profile line naming none: parsed as a target instead
};

// A saved profile's line ("SN0123456789 - COM3 - —") or "SN0123456789" gives
// that profile's connection; any other text, or a line naming no saved
// profile, is parsed as a target ("COM9:115200", "192.168.1.50:8200").
// A target that cannot be used (a port outside 1-65535) is refused, naming it.
Result<ResolvedTarget> resolveTarget(const std::string& text);

// An OrvekDriver for `config`, connected.
Result<std::shared_ptr<driver::OrvekDriver>> connectDevice(const driver::Config& config);

// What the program learns about a device right after connecting.
struct DeviceIdentity {
    std::string model;
    std::string serial;
    std::string firmware;
    int64_t unsent = 0;  // documents the OFD has not confirmed
};

// The model, version and shift queries; a failed one leaves its fields empty
// (0 unsent) without a word.
DeviceIdentity identifyDevice(driver::Driver& device);

// identifyDevice for a connection just made: a register that does not give
// its serial number (a failed version query, a time-out) is no connection.
Result<DeviceIdentity> identifyConnected(driver::Driver& device);

// The profile saved for a connection made with `config`.
ConnectionProfile profileFor(const driver::Config& config, const DeviceIdentity& identity, ProfileTime lastUsed);

struct AfterConnectSteps {
    // The workflow's log lines; empty: none.
    std::function<void(const std::string& line)> log;
    // Keeps the new profile; empty: UpsertProfile here. Its failure is the
    // store's to log.
    std::function<void(const ConnectionProfile& profile)> saveProfile;
    // Hears that the power flag was at 0 before it was set: the register
    // restarted since the flag was last set. Empty: only the log line.
    std::function<void()> restartFound;
};

// The log line of a restart found on connect.
inline constexpr const char* kRestartFoundOnConnect = "[WARN] ККТ перезагружалась с момента прошлой проверки";

// The steps after a successful connect: identify the device, save its
// profile, read its power flag (a 0 is logged and heard by restartFound),
// then set it to 1 (a failure is logged, the steps go on).
DeviceIdentity afterConnect(driver::Driver& device, const driver::Config& config, const AfterConnectSteps& steps);

// The steps of afterConnect once the device is identified: its "[INFO]" line
// (and its identity to the Config's trace, if any),
// its profile saved, its power flag read, then set.
void afterIdentified(driver::Driver& device, const driver::Config& config, const DeviceIdentity& identity,
                     const AfterConnectSteps& steps);

// The power monitor of this connection, started; `onChange` hears its start
// and every change of the power flag, on a background thread. The caller
// keeps it beside the driver for as long as the connection lasts.
std::unique_ptr<KktMonitor> startMonitoring(std::shared_ptr<driver::Driver> device, const DeviceIdentity& identity,
                                            MonitorCallback onChange, MonitorTiming timing = {});

// Stops the connection's monitor (if it has one) first, so that no poll
// reaches the device once it is disconnected; the disconnect's result is of
// no use to anyone.
void stopMonitoringAndDisconnect(KktMonitor* monitor, driver::Driver& device);

}  // namespace ts::app
