// "Отправить в ОФД" in the window: every waiting document, with "N из M" in a
// progress box whose "Остановить" ends the sending after the current document.
#pragma once

class QWidget;

namespace ts::gui {

class WindowContext;

inline constexpr const char* kSendAllTitle = "Отправка в ОФД";
inline constexpr const char* kNothingToSendText = "Нет неотправленных документов: отправлять нечего.";

// Window thread. Without a register, the usual box; while another writing
// operation runs, refused with a line in the log panel.
void SendAllToOfd(WindowContext& ctx, QWidget* owner);

}  // namespace ts::gui
