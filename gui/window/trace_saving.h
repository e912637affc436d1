// "Сохранить журнал обмена…": the window's trace since the program started,
// written to a file the user picks.
#pragma once

#include <string>

namespace ts::gui {

class WindowContext;

inline constexpr const char* kTraceSaveTitle = "Сохранить журнал обмена";
inline constexpr const char* kTraceFileFilter = "Журнал обмена (*.jsonl)|*.jsonl|Все файлы (*.*)|*.*";

// "<serial>_trace_<stamp>.jsonl"; "tallyscope" stands for an unknown serial.
std::string traceFileName(const std::string& serial, const std::string& stamp);

// "Журнал обмена сохранён: PATH", and when the memory bound dropped its
// beginning " (начало отрезано: хранятся последние 8 МБ)".
std::string traceSavedLine(const std::string& path, bool cut);

// Asks for the file (proposing the user's documents folder and
// traceFileName of the last identified register and the time now), asks
// before replacing one, writes the trace and says so in the log panel; a
// failure is an error box. Window thread.
void saveTraceWithDialog(WindowContext& ctx);

}  // namespace ts::gui
