/*
 * Runs the apply pipeline for the service tab's changes, passes its progress and failure lines on
 * to the tab's callbacks, and turns its result into the summary the user reads.
 */
#include "app/service/service_write.h"

namespace ts::app {

ServiceWriteSummary serviceWriteSummary(const ApplyResult& result) {
    // Any failure at all picks the warning. The network note appears only on the success path.
    if (result.failures > 0) {
        return {true, "Завершено с ошибками", applyFailureCountText(result.failures) + "\nСм. лог (консоль)."};
    }
    return {false, "Успех", applySuccessText(result.networkChanged)};
}

ApplyResult writeServiceChanges(driver::Driver& driver, std::vector<settings::Change> changes,
                                const ServiceWriteCallbacks& callbacks) {
    ApplyCallbacks pipeline;
    pipeline.onProgress = callbacks.onProgress;
    pipeline.onFailureLine = callbacks.onLog;
    pipeline.onFinished = [&callbacks](const ApplyResult& result) {
        // onSummary is optional; without it, no summary is built.
        if (callbacks.onSummary) callbacks.onSummary(serviceWriteSummary(result));
    };
    return ApplyChangesPipeline(driver, std::move(changes), pipeline);
}

}  // namespace ts::app
