// JSON lines: one object per document, the common tags by their keys, sums
// in roubles as numbers, the whole XML at the end.
#include <nlohmann/json.hpp>

#include "app/archive/archive_rows.h"
#include "app/archive/document_tags.h"
#include "app/archive/tag_values.h"
#include "common/json.h"
#include "common/text.h"

namespace ts::app {
namespace {

using Json = nlohmann::ordered_json;

// Keys the row carries at its head, taken from the document itself or the FN.
constexpr std::string_view kHeadKeys[] = {"documentNumber", "dateTime", "fiscalSign", "fn"};

bool inHead(std::string_view key) {
    for (std::string_view k : kHeadKeys) {
        if (k == key) return true;
    }
    return false;
}

// A number where the tag holds one, the text where it does not read as one.
Json fieldValue(const DocumentTag& tag, const std::string& text) {
    switch (tag.value) {
        case TagValue::Kopecks:
            if (auto kopecks = kopecksOf(text)) return static_cast<double>(*kopecks) / 100.0;
            break;
        case TagValue::Integer:
            if (auto value = decimalValue<int64_t>(trimView(text))) return *value;
            break;
        case TagValue::DateTime:
            return isoDateTime(text);
        case TagValue::Text:
            break;
    }
    return text;
}

std::string line(const Json& row) { return row.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n"; }

std::string start() { return {}; }

bool recognises(std::string_view fileStart) { return !fileStart.empty() && fileStart.front() == '{'; }

std::string document(int64_t number, std::string_view fn, const ReadableDocument& doc) {
    Json row;
    row["number"] = number;
    row["type"] = doc.type;
    row["typeName"] = doc.typeName;
    row["dateTime"] = nullptr;
    row["fiscalSign"] = doc.fiscalSign;
    row["fn"] = fn;
    for (const ReadableField& f : doc.fields) {
        const DocumentTag* tag = documentTagByKey(f.key);
        if (!tag) continue;
        if (f.key == "dateTime") row["dateTime"] = fieldValue(*tag, f.text);
        if (inHead(f.key)) continue;
        row[f.key] = fieldValue(*tag, f.text);
    }
    row["xml"] = doc.xml;
    return line(row);
}

std::string error(int64_t number, std::string_view fn, std::string_view message) {
    Json row;
    row["number"] = number;
    row["fn"] = fn;
    row["error"] = message;
    return line(row);
}

std::optional<ArchiveRowIdentity> identify(std::string_view row) {
    auto parsed = parseJson(row);
    if (!parsed.ok() || !parsed.value().is_object()) return std::nullopt;
    const nlohmann::json& object = parsed.value();
    const auto number = object.find("number");
    const auto fn = object.find("fn");
    if (number == object.end() || !number->is_number_integer() || fn == object.end() || !fn->is_string()) {
        return std::nullopt;
    }
    return ArchiveRowIdentity{number->get<int64_t>(), fn->get<std::string>()};
}

}  // namespace

const ArchiveRows& jsonLinesRows() {
    static const ArchiveRows rows{"JSON lines", start, recognises, false, document, error, identify};
    return rows;
}

}  // namespace ts::app
