/*
 * Clears the combo and adds one row per item, showing the name and storing the code as the row's
 * item data.
 */
#include "gui/widgets/combo_items.h"

#include <QComboBox>

#include "gui/widgets/qt_text.h"

namespace ts::gui {

void setComboItems(QComboBox* combo, const std::vector<app::NV>& items) {
    combo->clear();
    for (const app::NV& nv : items) combo->addItem(qs(nv.Name), qs(nv.Code));
}

}  // namespace ts::gui
