// "Сохранить для поддержки…": one archive of the connected register and of
// the program's work with it (the summary, settings, FN and OFD status,
// health findings, the trace, the log panel's text), for support.
#pragma once

#include <string>

namespace ts::gui {

class WindowContext;

inline constexpr const char* kSupportFileFilter = "Архив tar.gz (*.tar.gz)|*.tar.gz|Все файлы (*.*)|*.*";

// "Не удалось сохранить данные для поддержки:\n" and the error's text.
std::string supportSaveFailureText(const std::string& error);

// Asks for the file (the user's documents folder and supportBundleName of
// the last identified register and the time now), asks before replacing
// one, then gathers and writes the archive on the window's pool and shows
// the outcome in a box and a log line. `logText` is the log panel's text.
// Window thread; with no register connected only the "Нет подключения к
// ККТ" box.
void saveSupportWithDialog(WindowContext& ctx, const std::string& logText);

}  // namespace ts::gui
