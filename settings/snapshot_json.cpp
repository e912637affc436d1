/*
 * Converts a settings snapshot to JSON and back, and refuses input that does not match the
 * exported form. Reading takes the writer's own output as the model: snapshotToJson of an empty
 * snapshot gives the allowed top-level keys, and a default record converted to JSON gives each
 * group's field names and kinds. Groups pass key, presence and kind checks before
 * driver::recordFromJson fills them. The first error found is returned, naming the field by its
 * dotted path.
 */
#include "settings/snapshot_json.h"

#include <cstdint>

#include "common/json.h"
#include "driver/record_json.h"

namespace ts::settings {
namespace {

using nlohmann::json;

Error fieldError(const std::string& path, const std::string& expected) {
    return Error("поле «" + path + "»: ожидается " + expected);
}

Error missingField(const std::string& path) { return Error("нет поля «" + path + "»"); }

// A key the file's form does not have is a typo (or a setting this program
// does not know): refused, so that no intended change is silently lost.
Error checkKnownKeys(const json& object, const json& model, const std::string& at) {
    // Only names are checked here; missing keys and wrong kinds are left to the callers.
    for (const auto& [key, unused] : object.items()) {
        if (!model.contains(key)) return Error("неизвестное поле «" + (at.empty() ? key : at + "." + key) + "»");
    }
    return {};
}

// An integer the settings can hold (a 64-bit signed one).
bool isInteger(const json& value) {
    // A JSON integer above INT64_MAX is held as unsigned and is refused: 2^63 exceeds
    // 9223372036854775807 and fails, while 5 passes.
    return value.is_number_integer() && !(value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(INT64_MAX));
}

// Same kind of JSON value as the exported form: text or integer.
Error checkKind(const json& value, const json& model, const std::string& path) {
    // Only string and integer models are checked; a field whose model is of another kind passes
    // here and is left to recordFromJson.
    if (model.is_string() && !value.is_string()) return fieldError(path, "строка");
    if (model.is_number_integer() && !isInteger(value)) return fieldError(path, "целое число");
    return {};
}

template <class Record>
Error readGroup(const json& top, const char* key, Record& out) {
    const auto it = top.find(key);
    if (it == top.end()) return missingField(key);
    if (!it->is_object()) return fieldError(key, "объект");
    // A default Record converted to JSON serves as the form: its keys are the required fields, and
    // its values show the kind each must have.
    const json model = Record{};
    if (Error err = checkKnownKeys(*it, model, key)) return err;
    // Every model field must be present, so a file lacking one fails instead of writing a zero.
    for (const auto& [name, example] : model.items()) {
        const std::string path = std::string(key) + "." + name;
        const auto field = it->find(name);
        if (field == it->end()) return missingField(path);
        if (Error err = checkKind(*field, example, path)) return err;
    }
    // Parsing runs only after the shape checks, and its error is wrapped with the group name.
    Result<Record> record = driver::recordFromJson<Record>(*it);
    if (!record.ok()) return Error::wrap(std::string("группа «") + key + "»", record.error());
    out = record.value();
    return {};
}

Error readCliches(const json& top, ClicheMap& out) {
    const auto it = top.find("Cliches");
    if (it == top.end()) return missingField("Cliches");
    if (!it->is_object()) return fieldError("Cliches", "объект");
    for (const auto& [key, lines] : it->items()) {
        const std::string path = "Cliches." + key;
        // The key must be exactly one digit from 1 to 4, so "01" and "5" are both refused.
        if (key.size() != 1 || key[0] < '1' || key[0] > '4') {
            return Error("поле «" + path + "»: ключ должен быть номером заголовка от 1 до 4");
        }
        if (!lines.is_array()) return fieldError(path, "массив");
        if (lines.size() > driver::kMaxHeaderLines) {
            return fieldError(path, "не более " + std::to_string(driver::kMaxHeaderLines) + " строк");
        }
        std::vector<driver::ClicheLineData> header;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string linePath = path + "[" + std::to_string(i) + "]";
            const json& line = lines[i];
            if (!line.is_object()) return fieldError(linePath, "объект");
            // Unknown line keys are caught first; after that, Text and Format must each be present
            // as strings.
            if (Error err = checkKnownKeys(line, json(driver::ClicheLineData{}), linePath)) return err;
            driver::ClicheLineData data;
            for (auto [name, member] : {std::pair{"Text", &driver::ClicheLineData::Text},
                                        std::pair{"Format", &driver::ClicheLineData::Format}}) {
                const auto field = line.find(name);
                if (field == line.end()) return missingField(linePath + "." + name);
                if (!field->is_string()) return fieldError(linePath + "." + name, "строка");
                data.*member = field->get<std::string>();
            }
            header.push_back(std::move(data));
        }
        // The digit becomes the map key ("3" → 3). An empty array is stored as an empty list,
        // which stays distinct from an absent header.
        out[key[0] - '0'] = std::move(header);
    }
    return {};
}

}  // namespace

json snapshotToJson(const SettingsSnapshot& s) {
    json cliches = json::object();
    // Only headers present in the map are written, keyed by their number as text, so an absent
    // header stays absent after a round trip.
    for (const auto& [header, lines] : s.Cliches) cliches[std::to_string(header)] = lines;
    return json{{"Ofd", s.Ofd},         {"Oism", s.Oism},     {"Lan", s.Lan},
                {"Timezone", s.Timezone}, {"Printer", s.Printer}, {"Drawer", s.Drawer},
                {"Options", s.Options}, {"Cliches", cliches}};
}

std::string snapshotJsonText(const SettingsSnapshot& snapshot) {
    return jsonText(snapshotToJson(snapshot)) + "\n";
}

Result<SettingsSnapshot> snapshotFromJson(const json& j) {
    if (!j.is_object()) return Error("ожидается объект JSON");
    if (Error err = checkKnownKeys(j, snapshotToJson(SettingsSnapshot{}), "")) return err;
    SettingsSnapshot s;
    if (Error e = readGroup(j, "Ofd", s.Ofd)) return e;
    if (Error e = readGroup(j, "Oism", s.Oism)) return e;
    if (Error e = readGroup(j, "Lan", s.Lan)) return e;
    const auto tz = j.find("Timezone");
    if (tz == j.end()) return missingField("Timezone");
    if (!isInteger(*tz)) return fieldError("Timezone", "целое число");
    s.Timezone = tz->get<int64_t>();
    if (Error e = readGroup(j, "Printer", s.Printer)) return e;
    if (Error e = readGroup(j, "Drawer", s.Drawer)) return e;
    if (Error e = readGroup(j, "Options", s.Options)) return e;
    if (Error e = readCliches(j, s.Cliches)) return e;
    return s;
}

// A parse failure is returned as it is; JSON that parses but is not an object fails in
// snapshotFromJson.
Result<SettingsSnapshot> parseSnapshotJson(const std::string& text) {
    auto j = parseJson(text);
    if (!j.ok()) return j.error();
    return snapshotFromJson(j.value());
}

}  // namespace ts::settings
