#include "gui/window/support_saving.h"

#include <filesystem>
#include <optional>

#include "app/registration/reports.h"
#include "app/support/support_bundle.h"
#include "common/local_time.h"
#include "common/utf8_path.h"
#include "gui/window/log.h"
#include "gui/window/window_context.h"

namespace ts::gui {
namespace {

std::string identifiedSerial(const driver::TrafficTrace& trace) {
    const nlohmann::json identity = trace.identity();
    const bool known = identity.is_object() && identity.contains("serial") && identity["serial"].is_string();
    return known ? identity["serial"].get<std::string>() : std::string();
}

}  // namespace

std::string supportSaveFailureText(const std::string& error) {
    return "Не удалось сохранить данные для поддержки:\n" + error;
}

void saveSupportWithDialog(WindowContext& ctx, const std::string& logText) {
    const DeviceSession session = ctx.connectedDevice();
    if (!session) return;
    const auto trace = ctx.trace();
    const std::string name =
        app::supportBundleName(trace ? identifiedSerial(*trace) : "", localTimeNow("%Y%m%d_%H%M%S"));
    const std::string folder = app::reportInitialFolder();
    const std::string proposed = folder.empty() ? name : utf8FromPath(pathFromUtf8(folder) / pathFromUtf8(name));
    Dialogs& dialogs = ctx.dialogs();
    const std::optional<std::string> path = dialogs.askSaveFile(app::kSupportSaveTitle, kSupportFileFilter, proposed);
    if (!path) return;
    std::error_code unknown;
    if (std::filesystem::exists(pathFromUtf8(*path), unknown) &&
        !dialogs.askYesNo(app::kReportReplaceTitle, app::reportReplaceQuestion(*path), DialogIcon::Question)) {
        return;
    }

    app::SupportSources sources;
    sources.program = "tallyscope";
    if (trace) {
        sources.trace = [trace] {
            driver::TrafficTrace::Kept kept = trace->kept();
            return app::SupportTrace{std::move(kept.text), kept.cut};
        };
    }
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
