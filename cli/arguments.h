// Checking what the user typed before anything is sent: numbers, JSON texts
// and records in their JSON names. Every failure names the argument.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/error.h"
#include "common/json.h"
#include "driver/record_json.h"

namespace ts::cli {

// A decimal integer, optionally signed ("+500", "-5"), nothing else around it.
Result<int64_t> parseInteger(const std::string& what, const std::string& text);
Result<int64_t> parseIntegerIn(const std::string& what, const std::string& text, int64_t lowest,
                               int64_t highest);

// Decimal integers separated by ",", at least one ("1,4").
Result<std::vector<int64_t>> parseIntegerList(const std::string& what, const std::string& text);

Result<nlohmann::json> parseJson(const std::string& what, const std::string& text);

// Input files (a registration request, a settings file) are a few KiB; a
// larger one is a wrong argument (/dev/zero would never end), refused once
// this much has been read.
inline constexpr size_t kMaxInputFileBytes = 1024 * 1024;
Result<std::string> readInputFile(const std::string& path);
Result<nlohmann::json> readJsonFile(const std::string& path);

// Keys a record writes; anything else in the user's JSON is a typo.
Error checkKnownKeys(const std::string& what, const nlohmann::json& input,
                     const nlohmann::json& recordKeys);

// A record from the user's JSON object: known keys only, values of the right kind.
template <class T>
Result<T> recordArgument(const std::string& what, const nlohmann::json& input) {
    if (!input.is_object()) return Error(what + ": ожидается объект JSON");
    if (Error e = checkKnownKeys(what, input, nlohmann::json(T{}))) return e;
    auto record = driver::recordFromJson<T>(input);
    if (!record.ok()) return Error::wrap(what, record.error());
    return record;
}

}  // namespace ts::cli
