/*
 * Runs a list of setting changes against the driver. The list is filtered through
 * settings::writeOnlyKept and ordered by priority, then each change is applied while progress and
 * failures are reported through whichever callbacks are set. A reboot follows when a
 * network-priority change was present. The three text helpers turn the outcome into the messages
 * the user reads.
 */
#include "app/service/apply_pipeline.h"

#include <algorithm>

#include "app/diagnostic_log.h"
#include "common/plural.h"
#include "settings/compare.h"

namespace ts::app {
namespace {

// "применить" takes the accusative: 1 настройку, 2 настройки, 5 настроек.
constexpr PluralForms kSettingsToApply{"настройку", "настройки", "настроек"};

}  // namespace

ApplyResult ApplyChangesPipeline(driver::Driver& driver, std::vector<settings::Change> changes,
                                 const ApplyCallbacks& callbacks) {
    ApplyResult result;
    // An empty list returns the zeroed result at once, so no callback fires and no reboot happens.
    if (changes.empty()) return result;
    changes = settings::writeOnlyKept(std::move(changes));
    // Stable: within one priority the order of Compare is kept.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const auto& a, const auto& b) { return a.Priority < b.Priority; });
    // Counted after writeOnlyKept, so onProgress's "i of n" matches the list actually run, not the
    // one passed in.
    result.total = static_cast<int>(changes.size());
    for (int i = 0; i < result.total; ++i) {
        const settings::Change& change = changes[static_cast<size_t>(i)];
        if (callbacks.onProgress) callbacks.onProgress(i + 1, result.total);
        // A failed change is logged and counted, and the loop carries on with the next one.
        if (Error err = change.ApplyFunc(driver)) {
            const std::string line = "Error applying " + change.ID + ": " + err.message();
            diagLog(line);
            if (callbacks.onFailureLine) callbacks.onFailureLine(line);
            ++result.failures;
        }
        // Set whether or not this change failed.
        if (change.Priority == settings::PriorityNetwork) result.networkChanged = true;
    }
    if (callbacks.onFinished) callbacks.onFinished(result);
    // The reboot comes after onFinished, and its Error is discarded.
    if (result.networkChanged) (void)driver.RebootDevice();
    return result;
}

std::string applySuccessText(bool networkChanged) {
    std::string text = "Настройки успешно сохранены.";
    if (networkChanged) text += "\n\nБыли изменены сетевые настройки. Устройство перезагружается...";
    return text;
}

std::string applyFailureCountText(int failures) {
    return "Не удалось применить " + countOf(failures, kSettingsToApply) + ".";
}

std::string applyProgressText(int i, int n) {
    return "Запись " + std::to_string(i) + "/" + std::to_string(n) + "...";
}

}  // namespace ts::app
