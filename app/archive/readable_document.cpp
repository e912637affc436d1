/*
 * Turns one document's XML into a ReadableDocument and that into plain text. readDocument parses
 * the XML with pugixml, takes the type from the root's TYPE attribute and collects the common tags
 * found as direct children of the root; readableText prints them.
 */
#include "app/archive/readable_document.h"

#include <pugixml.hpp>

#include "app/archive/document_tags.h"
#include "app/archive/tag_values.h"
#include "common/text.h"

namespace ts::app {

Result<ReadableDocument> readDocument(const std::string& xml) {
    pugi::xml_document parsed;
    const pugi::xml_parse_result result =
        parsed.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    // The buffer is parsed as UTF-8 whatever the XML declaration says, and a parse error fails the
    // whole document with pugixml's description.
    if (!result) return Error(std::string("документ не разобран: ") + result.description());
    const pugi::xml_node root = parsed.document_element();
    if (!root) return Error("документ не разобран: нет корневого элемента");

    ReadableDocument doc;
    doc.xml = xml;
    // Without a TYPE attribute the type keeps its default; a TYPE that is not a decimal number
    // fails the document.
    if (const pugi::xml_attribute type = root.attribute("TYPE")) {
        auto value = decimalValue<int64_t>(trimView(type.value()));
        if (!value) return Error(std::string("документ не разобран: тип документа \"") + type.value() + "\" не число");
        doc.type = *value;
    }
    doc.typeName = documentTypeText(doc.type);
    // Fields follow the table's order, not the XML's. Only the first matching child of the root is
    // read, and tags not in the table are skipped.
    for (const DocumentTag& tag : documentTags()) {
        const pugi::xml_node element = root.child(std::string(tag.tag).c_str());
        if (!element) continue;
        const std::string text = element.text().get();
        ReadableField field{std::string(tag.key), std::string(tag.title), readableValue(tag, text), text};
        // An unreadable number gives 0 instead of an error; date and fiscal sign take the readable
        // value, not the raw text.
        if (tag.tag == "T1040") doc.number = decimalValue<int64_t>(trimView(text)).value_or(0);
        if (tag.tag == "T1012") doc.dateTime = field.value;
        if (tag.tag == "T1077") doc.fiscalSign = field.value;
        doc.fields.push_back(std::move(field));
    }
    return doc;
}

std::string readableText(const ReadableDocument& doc) {
    std::string text = "Документ №" + std::to_string(doc.number) + " — " + doc.typeName + "\n";
    for (const ReadableField& f : doc.fields) text += f.title + ": " + f.value + "\n";
    return text;
}

}  // namespace ts::app
