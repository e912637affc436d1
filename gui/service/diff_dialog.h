// The review before writing: the changes in a table, any of which a right
// click drops, then "Применить" or "Отмена".
#pragma once

#include <utility>
#include <vector>

#include "settings/change.h"

class QWidget;

namespace ts::gui {

inline constexpr const char* kDiffDialogTitle = "Подтверждение изменений";

// Modal over `owner`. Accepted with the changes left, in their order; any
// other way of closing is (false, nothing).
std::pair<bool, std::vector<settings::Change>> RunDiffDialog(QWidget* owner,
                                                             const std::vector<settings::Change>& changes);

}  // namespace ts::gui
