// The program keeps its text in UTF-8 (std::string and string literals);
// Qt's controls take QString.
#pragma once

#include <QString>

#include <string_view>

namespace ts::gui {

// UTF-8 text as a QString.
inline QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace ts::gui
