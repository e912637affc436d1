/*
 * Builds the failure text and runs the save-for-support flow. The flow needs a connected register.
 * It proposes a name from the trace's identified serial and a local time stamp, and asks for a
 * path. It then lets runOn gather and write the archive on the task pool, and shows the result on
 * the window thread.
 */
#include "gui/window/support_saving.h"

#include <optional>

#include "app/support/support_bundle.h"
#include "common/local_time.h"
#include "gui/window/log.h"
#include "gui/window/save_target.h"
#include "gui/window/window_context.h"

namespace ts::gui {

std::string supportSaveFailureText(const std::string& error) {
    return "Не удалось сохранить данные для поддержки:\n" + error;
}

void saveSupportWithDialog(WindowContext& ctx, const std::string& logText) {
    const DeviceSession session = ctx.connectedDevice();
    if (!session) return;
    const auto trace = ctx.trace();
    const std::string name =
        app::supportBundleName(trace ? trace->identifiedSerial() : "", localTimeNow("%Y%m%d_%H%M%S"));
    const std::optional<std::string> path =
        askSaveTarget(ctx.dialogs(), app::kSupportSaveTitle, kSupportFileFilter, name);
    if (!path) return;

    app::SupportSources sources;
    sources.program = "tallyscope";
    if (trace) sources.trace = app::keptTraceOf(trace);
    // logText is copied into the source by value, so it is still there when a pool thread reads it
    // after this function has returned.
    sources.log = [logText] { return logText; };
    logMsg("Сбор данных для поддержки...");
    ctx.runOn(
        session,
        [sources, file = *path](driver::Driver& device) { return app::writeSupportBundle(device, sources, file); },
        [&ctx](Result<app::SupportBundle> bundle) {
            if (!bundle.ok()) {
                ctx.dialogs().showError("Ошибка", supportSaveFailureText(bundle.error().message()));
                return;
            }
            logUnchanged("Сохранено для поддержки: " + bundle.value().path);
            ctx.dialogs().showInfo("Успех", app::supportBundleSummary(bundle.value()));
        });
}

}  // namespace ts::gui
