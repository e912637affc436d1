/*
 * Wraps the JSON library so that its exceptions come back as Error values.
 */
#include "common/json.h"

#include "common/files.h"

namespace ts {

Result<nlohmann::json> parseJson(std::string_view text) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        return Error(std::string("неверный JSON: ") + e.what());
    }
}

Result<nlohmann::json> readJsonFile(const std::string& path, std::size_t maxBytes) {
    auto text = readFile(path, maxBytes);
    // A readFile error is passed on unchanged, since it already names the path.
    if (!text.ok()) return text.error();
    auto parsed = parseJson(text.value());
    if (!parsed.ok()) return Error::wrap(path, parsed.error());
    return parsed;
}

std::string jsonText(const nlohmann::json& value) {
    // Invalid UTF-8 in a string is replaced instead of making dump throw; ensure_ascii false
    // leaves other text as it is.
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace ts
