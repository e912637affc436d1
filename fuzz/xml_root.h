// Where the root element of an XML text ends, as the readers that wait for a
// whole answer or command track it while the bytes arrive, checked against
// pugixml.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "fuzz/fuzz_check.h"

namespace ts::fuzz {

// The trackers take any "<!" other than a comment or character data as
// running to the next ">": a document type with an internal subset is beyond
// them, and neither the register nor the program ever sends one. pugixml
// stops at a NUL byte.
inline bool beyondTrackers(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return true;
    for (size_t at = text.find("<!"); at != std::string_view::npos; at = text.find("<!", at + 2)) {
        const std::string_view rest = text.substr(at + 2);
        if (rest.substr(0, 2) != "--" && rest.substr(0, 7) != "[CDATA[") return true;
    }
    return false;
}

// One element at the top level, read by pugixml without error.
inline bool oneWellFormedRoot(std::string_view text) {
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_latin1)) return false;
    int elements = 0;
    for (const pugi::xml_node& node : doc.children()) elements += node.type() == pugi::node_element;
    return elements == 1;
}

// `feedByte(c)` gives one more byte to a fresh tracker and tells whether it
// has seen the root close; `closedWhole` is what a tracker fed the whole text
// at once said. Fed in any pieces a tracker says the same; on a well-formed
// text it must close, and not before the root's end: the bytes up to where
// it closed hold the whole root.
template <class FeedByte>
void checkRootEnd(std::string_view text, bool closedWhole, FeedByte feedByte, const std::string& tracker) {
    std::optional<size_t> closedAt;
    for (size_t i = 0; i < text.size() && !closedAt; ++i) {
        if (feedByte(text[i])) closedAt = i + 1;
    }
    check(closedAt.has_value() == closedWhole, tracker + " fed byte by byte says otherwise than fed at once");
    if (beyondTrackers(text) || !oneWellFormedRoot(text)) return;
    check(closedAt.has_value(), tracker + " never saw a well-formed root close");
    check(oneWellFormedRoot(text.substr(0, *closedAt)),
          tracker + " saw the root close early, after " + std::to_string(*closedAt) + " bytes");
}

}  // namespace ts::fuzz
