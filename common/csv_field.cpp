/*
 * Quotes a CSV field only when it holds the separator, a quote, CR or LF, doubling each quote: a"b
 * becomes "a""b".
 */
#include "common/csv_field.h"

namespace ts {

std::string csvField(std::string_view text, char separator) {
    const char special[] = {separator, '"', '\r', '\n', '\0'};
    if (text.find_first_of(special) == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace ts
