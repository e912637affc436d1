/*
 * Builds the trace file's name and its log line, and writes the file: saveTraceWithDialog asks for
 * a path, takes the trace's kept text, replaces the file with it, and logs traceSavedLine.
 */
#include "gui/window/trace_saving.h"

#include <optional>

#include "app/registration/reports.h"
#include "common/files.h"
#include "common/local_time.h"
#include "gui/window/log.h"
#include "gui/window/save_target.h"
#include "gui/window/window_context.h"

namespace ts::gui {

std::string traceFileName(const std::string& serial, const std::string& stamp) {
    // An empty serial falls back to "tallyscope": serial "" and stamp "X" give
    // "tallyscope_trace_X.jsonl".
    return (serial.empty() ? std::string("tallyscope") : serial) + "_trace_" + stamp + ".jsonl";
}

std::string traceSavedLine(const std::string& path, bool cut) {
    std::string line = "Журнал обмена сохранён: " + path;
    if (cut) line += " (начало отрезано: хранятся последние " + std::to_string(kWindowTraceMegabytes) + " МБ)";
    return line;
}

void saveTraceWithDialog(WindowContext& ctx) {
    const auto trace = ctx.trace();
    // trace is used without a check; the WindowContext constructor always makes one when none is
    // given.
    const std::string name = traceFileName(trace->identifiedSerial(), localTimeNow("%Y%m%d_%H%M%S"));
    Dialogs& dialogs = ctx.dialogs();
    const std::optional<std::string> path = askSaveTarget(dialogs, kTraceSaveTitle, kTraceFileFilter, name);
    if (!path) return;
    // Taken after the questions: what happened while they were open is saved too.
    const driver::TrafficTrace::Kept kept = trace->kept();
    // A failed write stops before the log line, so the panel never reports a file that was not
    // written.
    if (Error err = replaceFile(*path, kept.text)) {
        dialogs.showError("Ошибка", app::reportSaveFailureText(err));
        return;
    }
    logUnchanged(traceSavedLine(*path, kept.cut));
}

}  // namespace ts::gui
