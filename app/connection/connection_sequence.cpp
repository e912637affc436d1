/*
 * Turns what the user typed into a connected driver and carries out the steps after a connect.
 * resolveTarget tries a saved profile first and falls back to parsing the text. connectDevice
 * builds and connects the driver. readIdentity serves both identifyDevice and identifyConnected.
 * afterConnect feeds that identity to afterIdentified, which logs it, saves the profile and
 * checks, then sets, the power flag. startMonitoring and stopMonitoringAndDisconnect bracket the
 * monitor's life, so it stops before the driver disconnects. Profiles go to the process-wide store
 * unless the caller supplies saveProfile.
 */
#include "app/connection/connection_sequence.h"

#include "app/connection/connection_target.h"
#include "app/connection/profile_config.h"
#include "driver/trace/traffic_trace.h"

namespace ts::app {

Result<ResolvedTarget> resolveTarget(const std::string& text) {
    ResolvedTarget resolved;
    // Only text starting with "SN" is looked up. For example, "SN0123456789 - COM3 - —" looks up
    // "0123456789". A miss sets profileNotFound and falls through, so the same text is parsed as a
    // target.
    if (text.size() >= 2 && text.compare(0, 2, "SN") == 0) {
        resolved.profile = FindProfile(extractSNFromProfileString(text));
        if (resolved.profile) {
            resolved.config = configFromProfile(*resolved.profile);
            return resolved;
        }
        resolved.profileNotFound = true;
    }
    // On a parse failure only the error comes back, so the caller never sees profileNotFound
    // together with it.
    auto typed = configFromTarget(text);
    if (!typed.ok()) return typed.error();
    resolved.config = typed.value();
    return resolved;
}

Result<std::shared_ptr<driver::OrvekDriver>> connectDevice(const driver::Config& config) {
    // A failed Connect returns its error and drops the driver here, so a caller only ever receives
    // a driver that connected.
    auto device = std::make_shared<driver::OrvekDriver>(config);
    if (Error err = device->Connect()) return err;
    return device;
}

namespace {

struct IdentityReading {
    DeviceIdentity identity;
    Error versionError;  // the query the serial number comes from
};

// `strict`: a failed version query ends the reading, the register being of
// no use without its serial number.
IdentityReading readIdentity(driver::Driver& device, bool strict) {
    IdentityReading r;
    // A failed model query leaves the model empty and does not stop the reading.
    r.identity.model = device.GetModel().valueOr("");
    const auto version = device.GetVersion();
    if (version.ok()) {
        r.identity.serial = version.value().Serial;
        r.identity.firmware = version.value().Version;
    } else {
        r.versionError = version.error();
        // Returning here skips the shift query, so unsent stays 0 along with the empty serial and
        // firmware.
        if (strict) return r;
    }
    // A failed shift query leaves unsent at 0 without a word.
    const auto shift = device.GetShiftStatus();
    if (shift.ok()) r.identity.unsent = shift.value().Ofd.Count;
    return r;
}

}  // namespace

// The version error is dropped here, so a register that gave no serial still yields an identity
// with empty serial and firmware.
DeviceIdentity identifyDevice(driver::Driver& device) { return readIdentity(device, false).identity; }

Result<DeviceIdentity> identifyConnected(driver::Driver& device) {
    IdentityReading r = readIdentity(device, true);
    // The model, if read, is discarded with the identity; the caller gets only the wrapped version
    // error.
    if (r.versionError) return Error::wrap("ККТ не сообщила заводской номер", r.versionError);
    return r.identity;
}

// Every connection field is copied whatever the connection type, and LastUsed is the caller's
// value; nothing here reads the clock.
ConnectionProfile profileFor(const driver::Config& config, const DeviceIdentity& identity, ProfileTime lastUsed) {
    ConnectionProfile profile;
    profile.SerialNumber = identity.serial;
    profile.ConnectionType = config.ConnectionType;
    profile.ComName = config.ComName;
    profile.BaudRate = config.BaudRate;
    profile.IPAddress = config.IPAddress;
    profile.TCPPort = config.TCPPort;
    profile.FirmwareVer = identity.firmware;
    profile.ModelName = identity.model;
    profile.LastUsed = lastUsed;
    return profile;
}

DeviceIdentity afterConnect(driver::Driver& device, const driver::Config& config, const AfterConnectSteps& steps) {
    const auto log = [&steps](const std::string& line) {
        if (steps.log) steps.log(line);
    };
    log("[SYSTEM] Подключение установлено. Чтение информации...");
    const DeviceIdentity identity = identifyDevice(device);
    afterIdentified(device, config, identity, steps);
    return identity;
}

void afterIdentified(driver::Driver& device, const driver::Config& config, const DeviceIdentity& identity,
                     const AfterConnectSteps& steps) {
    const auto log = [&steps](const std::string& line) {
        if (steps.log) steps.log(line);
    };
    log("[INFO] " + identity.model + ", SN: " + identity.serial + ", FW: " + identity.firmware);
    if (config.trace) {
        config.trace->identified({{"model", identity.model}, {"serial", identity.serial}, {"firmware", identity.firmware}});
    }

    // The current wall-clock time, cast to nanosecond precision, becomes the profile's LastUsed;
    // identity.serial becomes its key as it is, which after identifyDevice may be empty.
    const auto now = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
    const ConnectionProfile profile = profileFor(config, identity, now);
    if (steps.saveProfile) {
        steps.saveProfile(profile);
    } else {
        (void)UpsertProfile(profile);
    }

    // Read before it is set, so that a restart since the flag was last set is
    // seen rather than overwritten; a failed read says nothing.
    const auto power = device.GetPowerFlag();
    // Only a successful read of 0 counts as a restart; a failed read or a 1 logs nothing.
    if (power.ok() && !power.value()) {
        log(kRestartFoundOnConnect);
        if (steps.restartFound) steps.restartFound();
    }
    // The flag is set even when the read failed; a failure here is only logged, and the steps end
    // normally.
    if (Error err = device.SetPowerFlag(1)) log("[WARN] Не удалось установить флаг питания: " + err.message());
}

std::unique_ptr<KktMonitor> startMonitoring(std::shared_ptr<driver::Driver> device, const DeviceIdentity& identity,
                                            MonitorCallback onChange, MonitorTiming timing) {
    // identity.unsent becomes the status's UnsentDocs once; the monitor never refreshes it.
    auto monitor = std::make_unique<KktMonitor>(std::move(device), identity.model, identity.serial, identity.unsent,
                                                std::move(onChange), timing);
    // start notifies onChange at once, with the power flag marked true, before the first poll.
    monitor->start();
    return monitor;
}

void stopMonitoringAndDisconnect(KktMonitor* monitor, driver::Driver& device) {
    // stop joins the polling thread, so a poll in progress finishes before Disconnect;
    // Disconnect's result is discarded.
    if (monitor != nullptr) monitor->stop();
    (void)device.Disconnect();
}

}  // namespace ts::app
