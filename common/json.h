// Reading and printing JSON: the one place that meets the JSON library's
// exceptions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/error.h"

namespace ts {

// Any exception of the library (bad syntax, a number too large for a double
// such as 1e400, …) comes back as "неверный JSON: <the library's text>".
Result<nlohmann::json> parseJson(std::string_view text);

// readFile (with its limit) and parseJson; the parse error names the file:
// "PATH: неверный JSON: …".
Result<nlohmann::json> readJsonFile(const std::string& path, std::size_t maxBytes);

// JSON as the program prints it: 2-space indent, UTF-8 as it stands, text
// that is not UTF-8 replaced rather than thrown over.
std::string jsonText(const nlohmann::json& value);

}  // namespace ts
