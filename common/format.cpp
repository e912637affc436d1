/*
 * Expands %-placeholders left to right, taking the next argument for each recognised verb; %X
 * prints an integer argument in upper-case hexadecimal through upperHex.
 */
#include "common/format.h"

#include <charconv>

namespace ts {
namespace {

std::string upperHex(const FormatArg& arg) {
    // Under %X a non-integer stays as its text. For an integer the magnitude is printed in hex and
    // the sign put back, so -255 gives "-FF".
    if (!arg.integer) return arg.text;
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, arg.magnitude, 16);
    std::string out = arg.negative ? "-" : "";
    for (const char* p = digits; p != end; ++p) out += (*p >= 'a' && *p <= 'f') ? static_cast<char>(*p - 'a' + 'A') : *p;
    return out;
}

}  // namespace

std::string formatArgs(std::string_view pattern, const std::vector<FormatArg>& args) {
    std::string out;
    out.reserve(pattern.size() + 16 * args.size());
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // A lone % at the very end is copied as it is.
        if (c != '%' || i + 1 == pattern.size()) {
            out += c;
            continue;
        }
        const char verb = pattern[++i];
        const bool placeholder = verb == 's' || verb == 'd' || verb == 'v' || verb == 'X';
        if (verb == '%') {
            out += '%';
        } else if (placeholder && next < args.size()) {
            const FormatArg& arg = args[next++];
            out += verb == 'X' ? upperHex(arg) : arg.text;
        } else {
            out += c;
            out += verb;
        }
    }
    return out;
}

}  // namespace ts
