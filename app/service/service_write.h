// Writing the reviewed changes of the service tab: the write task, run on a
// background task with the driver the write started with, and the summary
// the user reads afterwards.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/service/apply_pipeline.h"
#include "driver/driver.h"
#include "settings/change.h"

namespace ts::app {

// Logged when the review dialog is confirmed with every row removed.
inline constexpr const char* kChangesCancelledLogLine =
    "[SYSTEM] Изменения отменены пользователем, возврат к исходным настройкам.";

struct ServiceWriteSummary {
    bool withErrors = false;  // warning icon; otherwise information
    std::string title;        // "Завершено с ошибками" or "Успех"
    std::string text;
};

// "Не удалось применить %d настроек.\nСм. лог (консоль)." when any change
// failed, else "Настройки успешно сохранены." with the network note when a
// LAN change was in the list.
ServiceWriteSummary serviceWriteSummary(const ApplyResult& result);

struct ServiceWriteCallbacks {
    std::function<void(int i, int n)> onProgress;          // before change i of n: writingButton(i, n)
    std::function<void(const std::string& line)> onLog;    // each "Error applying %s: %v"
    std::function<void(const ServiceWriteSummary&)> onSummary;  // shows the box, returns once it is closed
};

// Writes what the review kept (ApplyChangesPipeline) in priority order (the
// LAN change last), each failure to the diagnostic log and onLog, then the
// summary, then reboots the device when a LAN change was in the list
// (whatever failed). The tab reads every setting again after. An empty list
// writes nothing and shows no summary.
ApplyResult writeServiceChanges(driver::Driver& driver, std::vector<settings::Change> changes,
                                const ServiceWriteCallbacks& callbacks);

}  // namespace ts::app
