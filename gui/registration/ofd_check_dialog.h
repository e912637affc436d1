// "Проверить связь с ОФД": the road check on the connected register, shown
// as a dialog of its steps with the verdict on top, "Копировать" for a
// support ticket and, when documents wait for a relay, "Отправить в ОФД".
#pragma once

#include <functional>

#include "app/ofd/ofd_check.h"

class QWidget;

namespace ts::gui {

class WindowContext;

inline constexpr const char* kOfdCheckTitle = "Проверка связи с ОФД";

// Runs the check on a background task and opens the dialog over `owner`
// with its report; its "Отправить в ОФД" sends every waiting document.
void RunOfdCheck(WindowContext& ctx, QWidget* owner);

// Modal over `owner`; returns when closed. `sendAll` runs after the dialog
// has closed when "Отправить в ОФД" was pressed. Window thread only.
void ShowOfdCheckDialog(QWidget* owner, const app::OfdCheckReport& report, const std::function<void()>& sendAll);

}  // namespace ts::gui
