/*
 * Splits a code list at every comma and trims each piece, keeping empty ones: "1,,4" gives three
 * pieces and a trailing comma an empty last one.
 */
#include "app/code_lists.h"

#include "common/text.h"

namespace ts::app {

std::vector<std::string> splitCodeList(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        pieces.push_back(trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) return pieces;
        start = comma + 1;
    }
}

}  // namespace ts::app
