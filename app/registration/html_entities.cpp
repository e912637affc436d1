/*
 * Decodes HTML character references in a single left-to-right pass. decodeHtmlEntities copies the
 * text up to each "&" and looks for the next ";" within a bounded distance. It then asks
 * referenceValue whether the body between them is a numeric reference or one of the kNamed names.
 * appendUtf8 writes the resulting code point as UTF-8. When there is no match, only the "&" is
 * emitted and scanning resumes right after it.
 */
#include "app/registration/html_entities.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace ts::app {
namespace {

struct NamedReference {
    std::string_view name;
    char32_t codePoint;
};

// Names match exactly and case-sensitively, so "&QUOT;" stays as written.
constexpr NamedReference kNamed[] = {
    {"quot", 0x22},    {"amp", 0x26},     {"apos", 0x27},   {"lt", 0x3C},     {"gt", 0x3E},
    {"nbsp", 0xA0},    {"laquo", 0xAB},   {"raquo", 0xBB},  {"copy", 0xA9},   {"reg", 0xAE},
    {"deg", 0xB0},     {"sect", 0xA7},    {"middot", 0xB7}, {"ndash", 0x2013}, {"mdash", 0x2014},
    {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"sbquo", 0x201A}, {"ldquo", 0x201C}, {"rdquo", 0x201D},
    {"bdquo", 0x201E}, {"hellip", 0x2026}, {"numero", 0x2116}, {"trade", 0x2122}, {"euro", 0x20AC},
};

void appendUtf8(std::string& out, char32_t cp) {
    // Impossible code points become U+FFFD before encoding, so a reference never yields malformed
    // UTF-8.
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int digitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    // A letter beyond the base is rejected: 'a' in base 10 has the value 10, which is not below
    // 10, so the result is -1.
    return v < base ? v : -1;
}

// The code point of what lies between "&" and ";", if it is a reference.
std::optional<char32_t> referenceValue(std::string_view body) {
    // A body of just "#" is too short to be numeric and falls through to the name table, where it
    // fails.
    if (body.size() >= 2 && body[0] == '#') {
        const bool hex = body[1] == 'x' || body[1] == 'X';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        // "&#;" and "&#x;" have no digits and stay as written.
        if (digits.empty()) return std::nullopt;
        uint32_t value = 0;
        for (char c : digits) {
            const int d = digitValue(c, hex ? 16 : 10);
            if (d < 0) return std::nullopt;
            // Anything past the last code point is replaced all the same.
            value = value > 0x10FFFF ? value : value * (hex ? 16 : 10) + static_cast<uint32_t>(d);
        }
        return static_cast<char32_t>(value);
    }
    for (const NamedReference& r : kNamed) {
        if (body == r.name) return r.codePoint;
    }
    return std::nullopt;
}

}  // namespace

std::string decodeHtmlEntities(const std::string& text) {
    constexpr size_t kLongestReference = 12;  // "&#x0010FFFF;" and the longest name fit
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const size_t amp = text.find('&', at);
        if (amp == std::string::npos) break;
        out.append(text, at, amp - at);
        const size_t semi = text.find(';', amp + 1);
        std::optional<char32_t> cp;
        // semi - amp is the distance from "&" to ";". For "&#x0010FFFF;" it is 11, which passes. A
        // farther ";" leaves the "&" literal, so a stray ampersand cannot pair with a distant
        // semicolon.
        if (semi != std::string::npos && semi - amp <= kLongestReference) {
            cp = referenceValue(std::string_view(text).substr(amp + 1, semi - amp - 1));
        }
        if (cp) {
            appendUtf8(out, *cp);
            at = semi + 1;
        } else {
            out += '&';
            // Resuming right after the "&" means that in "&&amp;" the second "&" still starts a
            // reference.
            at = amp + 1;
        }
    }
    // Appends whatever follows the last "&", or the whole text when it has none.
    out.append(text, at, std::string::npos);
    return out;
}

}  // namespace ts::app
