#include "gui/window/trace_saving.h"

#include <filesystem>
#include <optional>

#include "app/registration/reports.h"
#include "common/files.h"
#include "common/local_time.h"
#include "common/utf8_path.h"
#include "gui/window/log.h"
#include "gui/window/window_context.h"

namespace ts::gui {

std::string traceFileName(const std::string& serial, const std::string& stamp) {
    return (serial.empty() ? std::string("tallyscope") : serial) + "_trace_" + stamp + ".jsonl";
}

std::string traceSavedLine(const std::string& path, bool cut) {
    std::string line = "Журнал обмена сохранён: " + path;
    if (cut) line += " (начало отрезано: хранятся последние " + std::to_string(kWindowTraceMegabytes) + " МБ)";
    return line;
}

void saveTraceWithDialog(WindowContext& ctx) {
    const auto trace = ctx.trace();
    const nlohmann::json identity = trace->identity();
    const bool known = identity.is_object() && identity.contains("serial") && identity["serial"].is_string();
    const std::string serial = known ? identity["serial"].get<std::string>() : std::string();
    const std::string name = traceFileName(serial, localTimeNow("%Y%m%d_%H%M%S"));
    const std::string folder = app::reportInitialFolder();
    const std::string proposed = folder.empty() ? name : utf8FromPath(pathFromUtf8(folder) / pathFromUtf8(name));
    Dialogs& dialogs = ctx.dialogs();
    const std::optional<std::string> path = dialogs.askSaveFile(kTraceSaveTitle, kTraceFileFilter, proposed);
    if (!path) return;
    std::error_code unknown;
    if (std::filesystem::exists(pathFromUtf8(*path), unknown) &&
        !dialogs.askYesNo(app::kReportReplaceTitle, app::reportReplaceQuestion(*path), DialogIcon::Question)) {
        return;
    }
    // Taken after the questions: what happened while they were open is saved too.
    const driver::TrafficTrace::Kept kept = trace->kept();
    if (Error err = replaceFile(*path, kept.text)) {
        dialogs.showError("Ошибка", app::reportSaveFailureText(err));
        return;
    }
    logUnchanged(traceSavedLine(*path, kept.cut));
}

}  // namespace ts::gui
