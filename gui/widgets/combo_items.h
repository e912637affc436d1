// A combo box over name/code items: each row shows the name and carries the
// code as its item data, which the form binder reads and selects by.
#pragma once

#include <vector>

#include "app/combo_item.h"

class QComboBox;

namespace ts::gui {

// Replaces the combo's rows with `items`, in order.
void setComboItems(QComboBox* combo, const std::vector<app::NV>& items);

}  // namespace ts::gui
