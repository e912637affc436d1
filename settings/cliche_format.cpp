/*
 * ParseFormat splits the format into UTF-8 code points and reads one property per position;
 * BuildFormat writes each property back as one clamped digit.
 */
#include "settings/cliche_format.h"

#include <algorithm>
#include <vector>

namespace ts::settings {
namespace {

// The UTF-8 text split into code points; each kept as its bytes.
std::vector<std::string> codePoints(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t len = 1;
        // The lead byte gives the sequence length; ASCII and stray continuation bytes count as one
        // byte.
        if (lead >= 0xF0) len = 4;
        else if (lead >= 0xE0) len = 3;
        else if (lead >= 0xC0) len = 2;
        // A sequence cut off at the end keeps only the bytes left.
        len = std::min(len, text.size() - i);
        out.push_back(text.substr(i, len));
        i += len;
    }
    return out;
}

int digitValue(const std::string& ch) {
    return ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9' ? ch[0] - '0' : 0;
}

}  // namespace

Props ParseFormat(const std::string& format) {
    std::vector<std::string> chars = codePoints(format);
    while (chars.size() < 6) chars.push_back("0");
    Props p;
    p.Invert = chars[0] == "1";
    p.Width = digitValue(chars[1]);
    p.Height = digitValue(chars[2]);
    p.Font = digitValue(chars[3]);
    p.Underline = digitValue(chars[4]);
    p.Align = digitValue(chars[5]);
    return p;
}

std::string BuildFormat(const Props& p) {
    const auto digit = [](int value, int upper) {
        // Width 12 gives '8', Align -1 gives '0'.
        return static_cast<char>('0' + std::clamp(value, 0, upper));
    };
    return {p.Invert ? '1' : '0', digit(p.Width, 8),     digit(p.Height, 8),
            digit(p.Font, 2),     digit(p.Underline, 2), digit(p.Align, 2)};
}

}  // namespace ts::settings
