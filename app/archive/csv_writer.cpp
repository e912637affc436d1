// CSV for a spreadsheet in a Russian locale: UTF-8 with a byte order mark,
// ";" between fields, sums with a decimal comma, rows ended by CR LF, a field
// quoted (RFC 4180) when it holds ";", '"' or a line break.
#include <array>
#include <vector>

#include "app/archive/archive_rows.h"
#include "app/archive/document_tags.h"
#include "common/csv_field.h"
#include "common/text.h"

namespace ts::app {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kRowEnd = "\r\n";

// A column shows a tag of the table by its key (titled as the table says);
// the others are the row's own. The FN's number stands in every row, for a
// document and for a failure alike.
enum class Cell { Number, Type, Fn, Tag, Error };

struct Column {
    Cell cell;
    std::string_view key;    // the tag's key, for Cell::Tag
    std::string_view title;  // for the row's own columns
};

constexpr std::array kColumns{
    Column{Cell::Number, "", "№"},
    Column{Cell::Type, "", "Тип"},
    Column{Cell::Tag, "dateTime", ""},
    Column{Cell::Tag, "fiscalSign", ""},
    Column{Cell::Fn, "fn", ""},
    Column{Cell::Tag, "total", ""},
    Column{Cell::Tag, "cash", ""},
    Column{Cell::Tag, "electronic", ""},
    Column{Cell::Tag, "prepaid", ""},
    Column{Cell::Tag, "credit", ""},
    Column{Cell::Tag, "other", ""},
    Column{Cell::Tag, "calculationSign", ""},
    Column{Cell::Tag, "shift", ""},
    Column{Cell::Tag, "operator", ""},
    Column{Cell::Error, "", "Ошибка"},
};

constexpr size_t columnOf(Cell cell) {
    for (size_t i = 0; i < kColumns.size(); ++i) {
        if (kColumns[i].cell == cell) return i;
    }
    return kColumns.size();
}
constexpr size_t kNumberColumn = columnOf(Cell::Number);
constexpr size_t kFnColumn = columnOf(Cell::Fn);

constexpr char kSeparator = ';';

std::string row(const std::vector<std::string>& cells) {
    std::string out;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) out += kSeparator;
        out += csvField(cells[i], kSeparator);
    }
    return out + std::string(kRowEnd);
}

std::string titleOf(const Column& column) {
    if (column.key.empty()) return std::string(column.title);
    const DocumentTag* tag = documentTagByKey(column.key);
    return tag ? std::string(tag->title) : std::string(column.key);
}

std::string start() {
    std::vector<std::string> titles;
    for (const Column& c : kColumns) titles.push_back(titleOf(c));
    return std::string(kBom) + row(titles);
}

bool recognises(std::string_view fileStart) { return fileStart.rfind(kBom, 0) == 0; }

std::string valueOf(const ReadableDocument& doc, std::string_view key) {
    for (const ReadableField& f : doc.fields) {
        if (f.key == key) return f.value;
    }
    return {};
}

std::vector<std::string> cellsOf(int64_t number, std::string_view fn, const ReadableDocument* doc,
                                 std::string_view message) {
    std::vector<std::string> cells;
    for (const Column& c : kColumns) {
        switch (c.cell) {
            case Cell::Number: cells.push_back(std::to_string(number)); break;
            case Cell::Type: cells.push_back(doc ? doc->typeName : std::string()); break;
            case Cell::Fn: cells.push_back(std::string(fn)); break;
            case Cell::Tag: cells.push_back(doc ? valueOf(*doc, c.key) : std::string()); break;
            case Cell::Error: cells.push_back(std::string(message)); break;
        }
    }
    return cells;
}

std::string document(int64_t number, std::string_view fn, const ReadableDocument& doc) {
    return row(cellsOf(number, fn, &doc, ""));
}

std::string error(int64_t number, std::string_view fn, std::string_view message) {
    return row(cellsOf(number, fn, nullptr, message));
}

// The fields of one whole row, quotes undone.
std::vector<std::string> fieldsOf(std::string_view line) {
    if (line.size() >= kRowEnd.size() && line.substr(line.size() - kRowEnd.size()) == kRowEnd) {
        line.remove_suffix(kRowEnd.size());
    }
    std::vector<std::string> fields(1);
    bool inQuotes = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inQuotes) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                inQuotes = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            inQuotes = true;
        } else if (c == ';') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::optional<ArchiveRowIdentity> identify(std::string_view line) {
    const std::vector<std::string> fields = fieldsOf(line);
    if (fields.size() != kColumns.size()) return std::nullopt;
    const auto number = decimalValue<int64_t>(fields[kNumberColumn]);
    if (!number) return std::nullopt;
    return ArchiveRowIdentity{*number, fields[kFnColumn]};
}

}  // namespace

const ArchiveRows& csvRows() {
    static const ArchiveRows rows{"CSV", start, recognises, true, document, error, identify};
    return rows;
}

}  // namespace ts::app
