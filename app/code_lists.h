// Comma-separated code lists as the registration form, the reasons dialog
// and the reports read them ("1, 4", "0,2").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ts::app {

// White space trimmed from both ends.
std::string trimSpace(const std::string& text);

// Split at every "," and trim each piece; an empty text is one empty piece.
std::vector<std::string> splitCodeList(const std::string& text);

// A decimal integer with an optional sign and nothing else; none when the
// text is anything else or does not fit 64 bits.
std::optional<int64_t> parseDecimal(const std::string& text);

}  // namespace ts::app
