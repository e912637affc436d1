#include "gui/registration_tab.h"

#include <QWidget>

namespace ts::gui {

// The registration page; its form comes with the registration workflows.
QWidget* GetRegistrationTab(WindowContext& /*ctx*/) { return new QWidget; }

}  // namespace ts::gui
