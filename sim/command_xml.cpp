/*
 * Parses UTF-8 command text into a pugixml document and reads the root element's name, attributes,
 * child elements and character data through Command. Answer builds an answer as a string:
 * attributes are appended in call order and the inner part is kept raw or escaped, then str()
 * wraps both in the root's tags. errorAnswer fills the fields that errorAnswerText takes.
 */
#include "sim/command_xml.h"

#include "common/text.h"
#include "driver/text_encoding.h"
#include "sim/link_faults.h"

namespace ts::sim {

std::optional<Command> Command::parse(const std::string& utf8Text) {
    Command c;
    c.text_ = utf8Text;
    // root_ is only a handle into this document; because the document is held by a shared pointer,
    // copies of the Command, such as the one placed in the optional, keep it alive.
    c.doc_ = std::make_shared<pugi::xml_document>();
    // Character data of spaces alone is a value too (a cliche line of spaces).
    const pugi::xml_parse_result ok = c.doc_->load_buffer(utf8Text.data(), utf8Text.size(),
                                                          pugi::parse_default | pugi::parse_ws_pcdata,
                                                          pugi::encoding_utf8);
    if (!ok) return std::nullopt;
    c.root_ = c.doc_->document_element();
    // Text that holds no element at all, for example only a comment, parses without error but has
    // no root.
    if (!c.root_) return std::nullopt;
    return c;
}

std::string Command::key() const {
    const pugi::xml_attribute a = root_.first_attribute();
    return a ? a.name() : "";
}

std::string Command::keyValue() const {
    const pugi::xml_attribute a = root_.first_attribute();
    return a ? a.value() : "";
}

std::optional<std::string> Command::attr(const char* name) const {
    const pugi::xml_attribute a = root_.attribute(name);
    if (!a) return std::nullopt;
    return std::string(a.value());
}

std::vector<std::pair<std::string, std::string>> Command::attributes() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const pugi::xml_attribute a : root_.attributes()) out.emplace_back(a.name(), a.value());
    return out;
}

std::optional<std::string> Command::childText(const char* name) const {
    const pugi::xml_node child = root_.child(name);
    if (!child) return std::nullopt;
    // A child that is present but has no character data yields an empty string, not an empty
    // optional.
    return std::string(child.text().get());
}

std::vector<pugi::xml_node> Command::children() const {
    std::vector<pugi::xml_node> out;
    // Text, comment and other non-element nodes directly under the root are skipped.
    for (const pugi::xml_node n : root_.children()) {
        if (n.type() == pugi::node_element) out.push_back(n);
    }
    return out;
}

std::string Command::innerText() const { return root_.text().get(); }

std::optional<int64_t> parseInteger(const std::string& text) { return decimalValue(text, kSigned); }

Answer& Answer::attr(const std::string& name, const std::string& value) {
    // Only the value is escaped, not the name. attr("DEV", "?") appends " DEV='?'".
    attrs_ += " " + name + "='" + driver::escapeXMLText(value) + "'";
    return *this;
}

Answer& Answer::attr(const std::string& name, int64_t value) { return attr(name, std::to_string(value)); }

Answer& Answer::inner(const std::string& xml) {
    inner_ += xml;
    return *this;
}

Answer& Answer::text(const std::string& text) {
    inner_ += driver::escapeXMLText(text);
    return *this;
}

std::string Answer::str() const {
    // Answer().attr("A", 1).str() gives "<ANS A='1'/>"; once inner() or text() has added anything,
    // the closing tag is written out.
    if (inner_.empty()) return "<" + root_ + attrs_ + "/>";
    return "<" + root_ + attrs_ + ">" + inner_ + "</" + root_ + ">";
}

std::string textElement(const std::string& name, const std::string& text) {
    return "<" + name + ">" + driver::escapeXMLText(text) + "</" + name + ">";
}

std::string errorAnswer(int code, const std::string& par) {
    // The code goes in as decimal text and par as the third field; the other two fields are left
    // empty.
    return errorAnswerText({std::to_string(code), "", par, ""});
}

}  // namespace ts::sim
