// Comma-separated code lists as the registration form, the reasons dialog
// and the reports read them ("1, 4", "0,2").
#pragma once

#include <string>
#include <vector>

namespace ts::app {

// Split at every "," and trim each piece; an empty text is one empty piece.
std::vector<std::string> splitCodeList(const std::string& text);

}  // namespace ts::app
