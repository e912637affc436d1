// The re-registration reasons dialog: the tax service's list as check boxes.
#pragma once

#include <string>
#include <utility>

class QWidget;

namespace ts::gui {

// Modal over `owner`, with the codes of `current` checked. The codes chosen
// ("1,22") and true after "OK"; an empty text and false otherwise.
std::pair<std::string, bool> RunReasonDialog(QWidget* owner, const std::string& current);

}  // namespace ts::gui
