// Reading an answer's XML into a record. Each record declares once, in
// record_mappings.cpp, which field comes from which attribute, child element,
// character data or raw inner text; decodeXML applies that declaration.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <pugixml.hpp>

#include "common/error.h"
#include "driver/records.h"

namespace ts::driver::xml {

// Value readers shared by every field. Integers: decimal, optional sign,
// white space around ignored, empty gives 0, anything else fails.
Error readValue(std::string_view text, const char* name, std::string& out);
Error readValue(std::string_view text, const char* name, int64_t& out);
Error readValue(std::string_view text, const char* name, int32_t& out);
Error readValue(std::string_view text, const char* name, uint32_t& out);

// Where a field's value is: the node is the element being decoded, `inner`
// the raw text between its tags (only known for the root element).
template <class T>
using Field = std::function<Error(const pugi::xml_node& node, std::string_view inner, T& out)>;

template <class T>
using Mapping = std::vector<Field<T>>;

// Declared for every record in record_mappings.h.
template <class T>
const Mapping<T>& mappingOf();

template <class T>
Error applyMapping(const pugi::xml_node& node, std::string_view inner, T& out) {
    for (const auto& field : mappingOf<T>()) {
        if (Error err = field(node, inner, out)) return err;
    }
    return {};
}

// An attribute of the element.
template <class T, class M>
Field<T> attr(const char* name, M T::*member) {
    return [name, member](const pugi::xml_node& node, std::string_view, T& out) -> Error {
        const pugi::xml_attribute a = node.attribute(name);
        if (!a) return {};
        return readValue(a.value(), name, out.*member);
    };
}

// Whether the element has the attribute with a value that is not blank.
template <class T>
Field<T> attrGiven(const char* name, bool T::*member) {
    return [name, member](const pugi::xml_node& node, std::string_view, T& out) -> Error {
        const std::string_view value = node.attribute(name).value();
        out.*member = value.find_first_not_of(" \t\r\n") != std::string_view::npos;
        return {};
    };
}

// The character data of a child element.
template <class T, class M>
Field<T> element(const char* name, M T::*member) {
    return [name, member](const pugi::xml_node& node, std::string_view, T& out) -> Error {
        const pugi::xml_node child = node.child(name);
        if (!child) return {};
        return readValue(child.text().get(), name, out.*member);
    };
}

// A child element read as a record of its own.
template <class T, class R>
Field<T> child(const char* name, R T::*member) {
    return [name, member](const pugi::xml_node& node, std::string_view, T& out) -> Error {
        const pugi::xml_node c = node.child(name);
        if (!c) return {};
        return applyMapping<R>(c, {}, out.*member);
    };
}

// The element's own character data.
template <class T>
Field<T> charData(std::string T::*member) {
    return [member](const pugi::xml_node& node, std::string_view, T& out) -> Error {
        out.*member = node.text().get();
        return {};
    };
}

// The raw text between the root element's tags, markup included.
template <class T>
Field<T> innerXml(std::string T::*member) {
    return [member](const pugi::xml_node&, std::string_view inner, T& out) -> Error {
        out.*member = std::string(inner);
        return {};
    };
}

// Parses UTF-8 XML text and applies `apply` to the root element.
Error decodeText(const std::string& utf8,
                 const std::function<Error(const pugi::xml_node&, std::string_view)>& apply);

}  // namespace ts::driver::xml

namespace ts::driver {

// Converts the answer from Windows-1251 and reads it into the record.
Error decodeAnswer(const Bytes& answer,
                   const std::function<Error(const pugi::xml_node&, std::string_view)>& apply);

template <class T>
Error decodeXML(const Bytes& answer, T& record) {
    return decodeAnswer(answer, [&record](const pugi::xml_node& root, std::string_view inner) {
        return xml::applyMapping<T>(root, inner, record);
    });
}

}  // namespace ts::driver
