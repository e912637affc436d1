// The one printf-like formatter: log lines, device command patterns, change
// descriptions.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace ts {

// One value, kept as text and, for an integer, as the number too, so that the
// placeholder decides how it shows.
struct FormatArg {
    std::string text;
    bool integer = false;
    bool negative = false;
    uint64_t magnitude = 0;

    FormatArg(std::string value) : text(std::move(value)) {}
    FormatArg(std::string_view value) : text(value) {}
    FormatArg(const char* value) : text(value) {}
    FormatArg(const Error& error) : text(error.message()) {}
    template <std::integral Int>
        requires(!std::same_as<Int, bool> && !std::same_as<Int, char>)
    FormatArg(Int value) : text(std::to_string(value)), integer(true) {
        negative = value < 0;
        magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    }
};

// Fills the placeholders in order: %s a text, %d a decimal integer, %v a value
// in its default form (an error's text), %X an integer in upper-case
// hexadecimal (a text stands as it is); %% is a percent sign. A placeholder
// without a value stays as written, and a value is never read as a pattern.
std::string formatArgs(std::string_view pattern, const std::vector<FormatArg>& args);

template <class... Values>
std::string format(std::string_view pattern, const Values&... values) {
    return formatArgs(pattern, {FormatArg(values)...});
}

}  // namespace ts
