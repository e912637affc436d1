#include <QWidget>

#include "gui/main_window.h"

namespace ts::gui {

// The service page; its settings come with the service workflows.
QWidget* GetServiceTab() { return new QWidget; }

}  // namespace ts::gui
