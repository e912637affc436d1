// One fiscal document out of the FN's XML, in readable words: the common tags
// by their titles, sums in roubles, dates as dd.mm.yyyy hh:mm.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/error.h"

namespace ts::app {

// value is readable: sums in roubles "1234,50", dates "dd.mm.yyyy hh:mm",
// the calculation sign in words.
struct ReadableField {
    std::string key, title, value;
    std::string text;  // as the XML holds it
};

struct ReadableDocument {
    int64_t number = 0;
    int64_t type = 0;
    std::string typeName, dateTime, fiscalSign;
    std::vector<ReadableField> fields;  // in the table's order, only the tags present
    std::string xml;
};

// Reads the document's XML; an error "документ не разобран: ..." when it is not one.
Result<ReadableDocument> readDocument(const std::string& xml);

// "Документ №N — <type>\n<title>: <value>\n..."; nothing of the XML beyond the table's tags.
std::string readableText(const ReadableDocument& doc);

}  // namespace ts::app
