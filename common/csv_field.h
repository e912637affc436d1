// One field of a CSV row (RFC 4180), for the tables the program writes.
#pragma once

#include <string>
#include <string_view>

namespace ts {

// `text` as it stands, or quoted with its inner quotes doubled when it holds
// `separator`, a quote or a line break.
std::string csvField(std::string_view text, char separator);

}  // namespace ts
