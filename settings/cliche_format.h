// The six-character format of a printed header line: inverse printing,
// horizontal and vertical scale, font, underline and alignment.
#pragma once

#include <string>

namespace ts::settings {

inline constexpr const char* kDefaultClicheFormat = "000000";

struct Props {
    bool Invert = false;
    int Width = 0;      // 0..8
    int Height = 0;     // 0..8
    int Font = 0;       // 0 font A, 1 font B
    int Underline = 0;  // 0 none, 1 the text, 2 the whole line
    int Align = 0;      // 0 left, 1 centre, 2 right
    bool operator==(const Props&) const = default;
};

// One line in the cliche editor; Format is kept equal to BuildFormat(Props).
struct Line {
    std::string Text;
    std::string Format;
    settings::Props Props;
};

// Never fails: missing characters read as "0", a non-digit as 0, and no range
// is applied (a 9 in the width position gives Width 9).
Props ParseFormat(const std::string& format);

// Exactly six digits, each property clamped to its range first.
std::string BuildFormat(const Props& props);

}  // namespace ts::settings
