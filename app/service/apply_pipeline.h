// Writing a list of setting changes to a device in priority order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "settings/change.h"

namespace ts::app {

struct ApplyResult {
    int total = 0;
    int failures = 0;
    // A LAN change was in the list (written or not): the device restarts its
    // network, so it is rebooted afterwards.
    bool networkChanged = false;
};

struct ApplyCallbacks {
    // Before each change: i counted from 1, of n.
    std::function<void(int i, int n)> onProgress;
    // After the last change and before the reboot (the desktop program shows
    // its summary here and returns once the box is closed).
    std::function<void(const ApplyResult&)> onFinished;
    // Each failure's "Error applying <ID>: <error>" (no line break), as it is
    // also written to the diagnostic log: the desktop program shows it in its
    // log panel, the command line prints it.
    std::function<void(const std::string& line)> onFailureLine;
};

// Writes the changes the review kept, and only what they show: a record the
// device takes only whole (printer, OFD, LAN...) holds the device's value as
// read for every field whose change is not in the list. Sorts the changes by
// priority (printer, options and the like; then header lines; the LAN change
// last), runs each one, writes "Error applying <ID>: <error>" to the
// diagnostic log and onFailureLine for each failure and goes on. Then reboots
// the device when a LAN change was in the list, whatever failed; the reboot's
// own result is ignored. An empty list writes nothing and reboots nothing.
// Nothing goes to standard output.
ApplyResult ApplyChangesPipeline(driver::Driver& driver, std::vector<settings::Change> changes,
                                 const ApplyCallbacks& callbacks = {});

// The summaries the user reads after writing.
std::string applySuccessText(bool networkChanged);   // "Настройки успешно сохранены."…
std::string applyFailureCountText(int failures);     // "Не удалось применить %d настроек."
std::string applyProgressText(int i, int n);         // "Запись %d/%d..."

}  // namespace ts::app
