#include "app/code_lists.h"

#include <charconv>

namespace ts::app {
namespace {

constexpr const char* kSpace = " \t\n\v\f\r";

}  // namespace

std::string trimSpace(const std::string& text) {
    const size_t first = text.find_first_not_of(kSpace);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::vector<std::string> splitCodeList(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        pieces.push_back(trimSpace(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) return pieces;
        start = comma + 1;
    }
}

std::optional<int64_t> parseDecimal(const std::string& text) {
    // from_chars takes a minus but no plus; the form accepts both.
    const size_t skip = !text.empty() && text[0] == '+' ? 1 : 0;
    const char* first = text.data() + skip;
    const char* last = text.data() + text.size();
    if (first == last || *first == '+' || (skip == 1 && *first == '-')) return std::nullopt;
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last) return std::nullopt;
    return value;
}

}  // namespace ts::app
