#include "gui/service_tab.h"

#include <QWidget>

namespace ts::gui {

// The service page; its settings come with the service workflows.
QWidget* GetServiceTab(WindowContext& /*ctx*/) { return new QWidget; }

}  // namespace ts::gui
