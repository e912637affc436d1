// The common tags of fiscal documents, named once: the JSON key, the Russian
// title and how the value reads. The export, the readable view of one
// document and the window take their names from this table; a tag that is
// not in it stays in the document's XML only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ts::app {

// Kopecks: an integer number of kopecks in the XML, shown in roubles.
enum class TagValue { Text, Integer, Kopecks, DateTime };

// A code whose readable form is a word: the calculation sign 1 reads "приход".
struct CodeWord {
    int64_t code;
    std::string_view word;
};

struct DocumentTag {
    std::string_view tag;    // "T1012"
    std::string_view key;    // "dateTime" (JSON)
    std::string_view title;  // "Дата и время"
    TagValue value;
    std::span<const CodeWord> words = {};  // an Integer shown in words; empty: shown as the number
};

// Date and time 1012, document number 1040, FN 1041, fiscal sign 1077,
// total 1020, cash 1031, electronic 1081, prepaid 1215, credit 1216,
// other 1217, calculation sign 1054, shift 1038, operator 1021, ...
std::span<const DocumentTag> documentTags();

// The tag of a JSON key or an XML tag name; nullptr when it is not a common tag.
const DocumentTag* documentTagByKey(std::string_view key);
const DocumentTag* documentTagByTag(std::string_view tag);

// "Отчёт о регистрации", "Кассовый чек", ...; "Документ" for a type not known.
std::string_view documentTypeName(int64_t type);
// The same, with the number of a type not known: "Документ 42".
std::string documentTypeText(int64_t type);

}  // namespace ts::app
