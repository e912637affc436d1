/*
 * Turns command-line text into checked values: integers, bounded integers, comma-separated lists,
 * JSON texts and input files, and refuses JSON keys that a record does not know. Each failure is
 * an Error whose message begins with the argument's name passed in as `what`, so the user sees
 * which argument was wrong. parseIntegerList builds on parseIntegerIn, which builds on
 * parseInteger, and both file readers stop at kMaxInputFileBytes.
 */
#include "cli/arguments.h"

#include <sstream>

#include "common/files.h"
#include "common/json.h"
#include "common/text.h"

namespace ts::cli {

Result<int64_t> parseInteger(const std::string& what, const std::string& text) {
    // kSigned lets one leading sign through; text that is not a decimal integer gives no value,
    // and the raw text is quoted back in the message.
    const auto value = decimalValue(text, kSigned);
    if (!value) return Error(what + ": ожидается целое число, получено \"" + text + "\"");
    return *value;
}

Result<int64_t> parseIntegerIn(const std::string& what, const std::string& text, int64_t lowest,
                               int64_t highest) {
    auto value = parseInteger(what, text);
    if (!value.ok()) return value;
    // Both bounds are inclusive: lowest and highest themselves are accepted.
    if (value.value() < lowest || value.value() > highest) {
        return Error(what + ": ожидается число от " + std::to_string(lowest) + " до " +
                     std::to_string(highest) + ", получено " + text);
    }
    return value;
}

Result<std::vector<int64_t>> parseIntegerList(const std::string& what, const std::string& text) {
    std::vector<int64_t> values;
    std::stringstream parts(text);
    std::string part;
    while (std::getline(parts, part, ',')) {
        // Each piece between commas must lie in 0..INT32_MAX; the first failing piece's error is
        // returned as it is.
        auto value = parseIntegerIn(what, part, 0, INT32_MAX);
        if (!value.ok()) return value.error();
        values.push_back(value.value());
    }
    // getline drops a trailing empty field, so "1,4," would yield 1 and 4; the check on the last
    // character refuses it. An empty text yields no values and is refused too.
    if (values.empty() || (!text.empty() && text.back() == ',')) {
        return Error(what + ": ожидается список чисел через запятую, получено \"" + text + "\"");
    }
    return values;
}

Result<nlohmann::json> parseJson(const std::string& what, const std::string& text) {
    auto parsed = ts::parseJson(text);
    // The parser's error is wrapped with the argument's name so the message says which JSON text
    // was wrong.
    if (!parsed.ok()) return Error::wrap(what, parsed.error());
    return parsed;
}

Result<std::string> readInputFile(const std::string& path) { return ts::readFile(path, kMaxInputFileBytes); }

Result<nlohmann::json> readJsonFile(const std::string& path) { return ts::readJsonFile(path, kMaxInputFileBytes); }

Error checkKnownKeys(const std::string& what, const nlohmann::json& input,
                     const nlohmann::json& recordKeys) {
    // Stops at the first unknown key; the message then lists every known key, comma-separated, in
    // recordKeys' iteration order.
    for (const auto& [key, value] : input.items()) {
        if (!recordKeys.contains(key)) {
            std::string known;
            for (const auto& [name, unused] : recordKeys.items()) known += (known.empty() ? "" : ", ") + name;
            return Error(what + ": неизвестное поле \"" + key + "\" (известные: " + known + ")");
        }
    }
    // A default Error means every key in the input is known.
    return {};
}

}  // namespace ts::cli
