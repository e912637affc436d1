/*
 * Builds the action button's caption and enabled flag from the pending-change count and the
 * loading state. The reading and writing captions are always disabled.
 */
#include "app/service/service_button.h"

#include "app/service/apply_pipeline.h"

namespace ts::app {

ServiceButton idleButton(size_t pending) {
    if (pending == 0) return {"Считать", true};
    return {"Записать (" + std::to_string(pending) + ")", true};
}

ServiceButton buttonAfterRecalc(const ServiceSettingsState& state) {
    ServiceButton button = idleButton(state.pendingChanges.size());
    // Overrides the idle flag, so even "Считать" is disabled while loading.
    button.enabled = !state.serviceLoading;
    return button;
}

ServiceButton readingButton() { return {"Чтение...", false}; }

ServiceButton writingButton() { return {"Запись...", false}; }

ServiceButton writingButton(int i, int n) { return {applyProgressText(i, n), false}; }

}  // namespace ts::app
