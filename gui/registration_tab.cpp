#include <QWidget>

#include "gui/main_window.h"

namespace ts::gui {

// The registration page; its form comes with the registration workflows.
QWidget* GetRegistrationTab() { return new QWidget; }

}  // namespace ts::gui
