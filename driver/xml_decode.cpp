/*
 * Parses an answer's XML and hands the root element, with the raw text between its tags, to a
 * caller's function, and supplies the value readers that field declarations use. decodeAnswer
 * converts the answer from Windows-1251 to UTF-8, decodeText parses it and finds the root, then
 * `apply` runs. Integer readers turn blank text into 0 and report range or format failures with
 * the echoed text and the field's name.
 */
#include "driver/xml_decode.h"

#include <limits>

#include "common/text.h"
#include "driver/text_encoding.h"

namespace ts::driver::xml {
namespace {

// Character data of spaces alone is a value too (a cliche line of spaces).
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata;

template <class I>
Error readInteger(std::string_view text, const char* name, I& out) {
    // Blank text such as "  " gives 0 without reaching parseInteger.
    if (trimView(text).empty()) {
        out = 0;
        return {};
    }
    I value{};
    const NumberStatus status = parseInteger(text, value, {.plus = true, .blanks = true});
    // Range is tested before the other failures, so a too-large number gets its own message rather
    // than "not an integer".
    if (status == NumberStatus::OutOfRange) {
        return Error("ошибка разбора XML: значение \"" + echoText(text) + "\" поля " + name +
                     " вне допустимого диапазона");
    }
    if (status != NumberStatus::Ok) {
        return Error("ошибка разбора XML: значение \"" + echoText(text) + "\" поля " + name +
                     " не является целым числом");
    }
    // `out` is written only on success, so a failed field keeps its earlier value.
    out = value;
    return {};
}

// The raw text between the root element's tags. The root is the first
// element of the text; declarations, comments and processing instructions
// before it are skipped.
std::string_view rootInnerText(std::string_view text) {
    size_t pos = 0;
    // Each "<?" or "<!" tag is skipped to its first ">"; the loop stops at the first "<" followed
    // by anything else.
    for (;;) {
        pos = text.find('<', pos);
        if (pos == std::string_view::npos || pos + 1 >= text.size()) return {};
        const char next = text[pos + 1];
        if (next != '?' && next != '!') break;
        const auto end = text.find('>', pos);
        if (end == std::string_view::npos) return {};
        pos = end + 1;
    }
    // A ">" inside a quoted attribute value, as in <a x="1>2">, does not end the start tag.
    char quote = 0;
    size_t i = pos + 1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '>') {
            break;
        }
    }
    // A self-closing root such as "<r/>" or an unterminated start tag has no inner text.
    if (i >= text.size() || text[i - 1] == '/') return {};
    const size_t begin = i + 1;
    // The closing tag is the last "</" in the text; one found before the start tag ends means
    // there is no inner text.
    const size_t close = text.rfind("</");
    if (close == std::string_view::npos || close < begin) return {};
    return text.substr(begin, close - begin);
}

}  // namespace

Error readValue(std::string_view text, const char*, std::string& out) {
    out = std::string(text);
    return {};
}
Error readValue(std::string_view text, const char* name, int64_t& out) { return readInteger(text, name, out); }
Error readValue(std::string_view text, const char* name, int32_t& out) { return readInteger(text, name, out); }
Error readValue(std::string_view text, const char* name, uint32_t& out) {
    // A leading minus fails before parsing, so "-0" is refused too.
    if (!trimView(text).empty() && trimView(text).front() == '-') {
        return Error("ошибка разбора XML: значение \"" + echoText(text) + "\" поля " + name +
                     " не является беззнаковым целым числом");
    }
    return readInteger(text, name, out);
}

Error decodeText(const std::string& utf8,
                 const std::function<Error(const pugi::xml_node&, std::string_view)>& apply) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(utf8.data(), utf8.size(), kParseOptions, pugi::encoding_utf8);
    if (!parsed) {
        return Error("ошибка разбора XML: " + std::string(parsed.description()) + " (позиция " +
                     std::to_string(parsed.offset) + ")");
    }
    const pugi::xml_node root = doc.document_element();
    if (!root) return Error("ошибка разбора XML: нет корневого элемента");
    // The inner text is cut from the UTF-8 string itself, not rebuilt from the tree, so its markup
    // stays as received.
    return apply(root, rootInnerText(utf8));
}

}  // namespace ts::driver::xml

namespace ts::driver {

Error decodeAnswer(const Bytes& answer,
                   const std::function<Error(const pugi::xml_node&, std::string_view)>& apply) {
    auto utf8 = toUTF8(answer);
    if (!utf8.ok()) return Error::wrap("ошибка конвертации кодировки", utf8.error());
    return xml::decodeText(utf8.value(), apply);
}

}  // namespace ts::driver
