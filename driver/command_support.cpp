/*
 * Builds command text by copying a pattern and replacing each "%s", "%d" or "%X" with the next
 * argument in order.
 */
#include "driver/command_support.h"

namespace ts::driver {

std::string commandText(std::string_view pattern, std::initializer_list<std::string> args) {
    std::string out;
    out.reserve(pattern.size() + 64);
    auto next = args.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        const bool placeholder = pattern[i] == '%' && i + 1 < pattern.size() &&
                                 (pattern[i + 1] == 's' || pattern[i + 1] == 'd' || pattern[i + 1] == 'X');
        if (!placeholder) {
            out.push_back(pattern[i]);
            continue;
        }
        // Once the arguments run out, a placeholder is dropped rather than copied, and extra
        // arguments are ignored; for example "<A='%d' B='%d'/>" with {"5"} gives "<A='5' B=''/>".
        if (next != args.end()) out += *next++;
        ++i;
    }
    return out;
}

}  // namespace ts::driver
