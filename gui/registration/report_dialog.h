// The report dialog shown after a registration, a re-registration or the
// closing of the archive: the text, "Копировать", "Сохранить..." and "Закрыть".
#pragma once

#include <string>

#include "app/registration/reports.h"

class QWidget;

namespace ts::gui {

class Dialogs;

// Modal over `owner`; returns when closed. A report that cannot be built is
// an "Ошибка" box instead. Window thread only.
void RunReportModal(QWidget* owner, Dialogs& dialogs, const app::ReportMeta& meta);

// Asks for a path (home/Documents and the proposed name) and writes `text`
// there; a file already there is replaced only when the user says Yes to
// the question (No keeps it, and nothing more is said). "Успех" or "Ошибка"
// tells how it went, a cancel tells nothing.
void saveReportWithDialog(Dialogs& dialogs, const std::string& text, const app::ReportMeta& meta);

inline constexpr const char* kReportFileFilter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*";

}  // namespace ts::gui
