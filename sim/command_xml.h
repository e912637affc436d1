// Reading a command of the register's XML language and writing its answers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace ts::sim {

// One parsed command: the root element with its attributes and children.
class Command {
public:
    // Empty when the text is not one well-formed element.
    static std::optional<Command> parse(const std::string& utf8Text);

    const std::string& text() const { return text_; }
    std::string name() const { return root_.name(); }
    // The first attribute names what the command is about (GET DEV='?').
    std::string key() const;
    std::string keyValue() const;
    bool hasAttributes() const { return static_cast<bool>(root_.first_attribute()); }
    std::optional<std::string> attr(const char* name) const;
    std::vector<std::pair<std::string, std::string>> attributes() const;
    // Character data of a child element, if the child is present.
    std::optional<std::string> childText(const char* name) const;
    std::vector<pugi::xml_node> children() const;
    // Character data directly inside the root element.
    std::string innerText() const;

private:
    std::string text_;
    std::shared_ptr<pugi::xml_document> doc_;
    pugi::xml_node root_;
};

// An attribute value as an integer: decimal, optional sign, nothing else.
std::optional<int64_t> parseInteger(const std::string& text);

// Builds "<ANS a='v' ...>children</ANS>", or the self-closing form when there
// is nothing inside; values are escaped for apostrophe-delimited attributes.
class Answer {
public:
    explicit Answer(std::string root = "ANS") : root_(std::move(root)) {}
    Answer& attr(const std::string& name, const std::string& value);
    Answer& attr(const std::string& name, int64_t value);
    // Raw XML placed between the tags.
    Answer& inner(const std::string& xml);
    // Character data placed between the tags, escaped.
    Answer& text(const std::string& text);
    std::string str() const;

private:
    std::string root_;
    std::string attrs_;
    std::string inner_;
};

// "<NAME>escaped text</NAME>"
std::string textElement(const std::string& name, const std::string& text);

inline const std::string kOkAnswer = "<OK/>";
std::string errorAnswer(int code, const std::string& par = "");

}  // namespace ts::sim
