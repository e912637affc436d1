// The "Регистрация" page.
#pragma once

class QWidget;

namespace ts::gui {

class WindowContext;

// A new page each call, for the main window's tabs; `ctx` gives it the
// current driver, tasks, the window thread and the dialogs.
QWidget* GetRegistrationTab(WindowContext& ctx);

}  // namespace ts::gui
