/*
 * Converts between the program's UTF-8 and the one-byte Windows-1251 code page, and provides the
 * helpers used at that boundary: hex in both directions, XML escaping, counting and truncating
 * UTF-8 text, and rewriting an XML declaration's encoding. Two compile-time tables are built from
 * kUpperHalf: kReverse maps a code point back to its byte for encoding, and kUtf8OfUpper holds
 * each upper-half byte already spelled in UTF-8 for decoding. Encoding walks the text with
 * nextChar, which decodes one multi-byte character and says whether a failure is invalid or
 * incomplete. Both conversions copy pure-ASCII input straight through.
 */
#include "driver/text_encoding.h"

#include <array>
#include <cstdint>

namespace ts::driver {
namespace {

// Windows-1251 is one byte a character: the lower half is ASCII, the upper
// half these characters. 0x98 is unassigned; it reads as U+0098, as browsers
// read it, so every byte converts, but no character is written as 0x98.
constexpr char32_t kUpperHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 0xC0: А…
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // 0xE0: а…
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};
constexpr uint8_t kUnassigned = 0x98;

// Every character of the upper half lies below U+2123 (™ is the last).
constexpr char32_t kReverseSize = 0x2123;

// Character → byte for the upper half; 0 where the code page has none.
constexpr std::array<uint8_t, kReverseSize> kReverse = [] {
    // Zero-initialised, so every code point not set below reads as 0, which encodeCP1251 takes as
    // "no byte". Indexing by kUpperHalf[i] stays in range because every entry is below
    // kReverseSize. Skipping 0x98 leaves U+0098 unmapped, so it decodes but fails to encode.
    std::array<uint8_t, kReverseSize> table{};
    for (int i = 0; i < 128; ++i)
        if (0x80 + i != kUnassigned) table[kUpperHalf[i]] = static_cast<uint8_t>(0x80 + i);
    return table;
}();

// Byte → its character in UTF-8, at most three bytes.
struct Utf8Of {
    char bytes[3];
    uint8_t size;
};
constexpr std::array<Utf8Of, 128> kUtf8OfUpper = [] {
    std::array<Utf8Of, 128> table{};
    for (int i = 0; i < 128; ++i) {
        const char32_t c = kUpperHalf[i];
        Utf8Of& out = table[i];
        // Every upper-half value is at least 0x80 and below 0x10000, so it takes two bytes below
        // U+0800 and three otherwise. For example, 0x0416 gives 0xC0|0x10 = 0xD0 and 0x80|0x16 =
        // 0x96, which is D0 96.
        if (c < 0x800) {
            out.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
            out.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
            out.size = 2;
        } else {
            // For example, 0x2116 (№) gives 0xE0|0x2 = 0xE2, then 0x80|(0x84&0x3F) = 0x84, then
            // 0x80|0x16 = 0x96, which is E2 84 96.
            out.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
            out.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
            out.size = 3;
        }
    }
    return table;
}();

enum class Utf8Fault { None, Invalid, Incomplete };

struct NextChar {
    char32_t code = 0;
    size_t size = 0;
    Utf8Fault fault = Utf8Fault::None;
};

// The UTF-8 character beginning at `at` (not ASCII). Overlong forms,
// surrogates and values past U+10FFFF are invalid; a sequence cut short by
// the end of the text is incomplete. The old five- and six-byte forms are
// read whole before they are refused, as iconv reads them, so the two kinds
// of failure fall where they always fell.
NextChar nextChar(const unsigned char* p, size_t at, size_t size) {
    const unsigned lead = p[at];
    size_t length = 0;
    char32_t min = 0;
    // min is the smallest code point that needs this length, and anything below it is overlong. C0
    // and C1 could only start overlong two-byte forms, so they fall to Invalid along with the
    // continuation bytes 80–BF and with FE and FF.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, min = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, min = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF7) length = 4, min = 0x10000;
    else if (lead >= 0xF8 && lead <= 0xFB) length = 5, min = 0x200000;
    else if (lead >= 0xFC && lead <= 0xFD) length = 6, min = 0x4000000;
    else return {0, 0, Utf8Fault::Invalid};
    // The mask keeps the lead's payload bits: 0x7F >> 2 = 0x1F for a two-byte lead, 0x0F for
    // three, down to 0x01 for six. For example, D0 96 gives 0xD0 & 0x1F = 0x10, then (0x10 << 6) |
    // 0x16 = 0x416 (Ж).
    char32_t code = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        // The end is checked before each byte's form, so D0 as the last byte is incomplete, while
        // D0 41 is invalid even with more text after it.
        if (at + k >= size) return {0, 0, Utf8Fault::Incomplete};
        const unsigned next = p[at + k];
        if ((next & 0xC0) != 0x80) return {0, 0, Utf8Fault::Invalid};
        code = code << 6 | (next & 0x3F);
    }
    // Five- and six-byte forms always fail here because their min is already past U+10FFFF. Leads
    // F5–F7 also fail, since they yield at least 0x140000.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {0, 0, Utf8Fault::Invalid};
    return {code, length, Utf8Fault::None};
}

bool allAscii(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
    return true;
}

// -1 marks any character that is not a hex digit; fromHex uses it as its failure signal.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr const char* kUpperDigits = "0123456789ABCDEF";

// Writes the high nibble first, so 0xC6 becomes "C6".
void appendHex(std::string& out, const uint8_t* data, size_t size, const char* digits) {
    for (size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0x0F]);
    }
}

std::string toHex(const Bytes& data, const char* digits) {
    std::string out;
    out.reserve(data.size() * 2);
    appendHex(out, data.data(), data.size(), digits);
    return out;
}

}  // namespace

Result<Bytes> encodeCP1251(const std::string& text) {
    if (allAscii(text.data(), text.size())) return Bytes(text.begin(), text.end());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    Bytes out;
    out.reserve(size);
    for (size_t i = 0; i < size;) {
        if (p[i] < 0x80) {
            out.push_back(p[i++]);
            continue;
        }
        const NextChar c = nextChar(p, i, size);
        // The c.code < kReverseSize test keeps the index in range. A decode fault, a code point
        // past the table, and an unmapped one all leave 0, which stops the whole conversion with
        // no partial output. For example, "Ж" gives 0xC6 and "€" (U+20AC) gives 0x88.
        const uint8_t byte = c.fault == Utf8Fault::None && c.code < kReverseSize ? kReverse[c.code] : 0;
        if (byte == 0) {
            // The position is the byte offset, in the UTF-8 input, of the failing character's
            // first byte: for "ab" followed by an emoji it is 2.
            const std::string at = std::to_string(i);
            return Error("ошибка кодирования в WIN-1251: " + (c.fault == Utf8Fault::Incomplete
                                                                 ? "неполная последовательность в позиции " + at
                                                                 : "недопустимый символ в позиции " + at));
        }
        out.push_back(byte);
        // c.size is 2 or 3 for any character that maps, so i lands on the next character's first
        // byte.
        i += c.size;
    }
    return out;
}

Result<std::string> toUTF8(const std::string& cp1251) {
    // Every byte has a table entry, so the conversion below has no failing case and the Result is
    // always a value.
    if (allAscii(cp1251.data(), cp1251.size())) return cp1251;
    std::string out;
    // Most upper-half bytes become two UTF-8 bytes. The three-byte ones (such as €, № and the
    // typographic quotes) can make the string grow past this.
    out.reserve(cp1251.size() * 2);
    for (const char c : cp1251) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out.push_back(c);
            continue;
        }
        const Utf8Of& u = kUtf8OfUpper[byte - 0x80];
        out.append(u.bytes, u.size);
    }
    return out;
}

Result<std::string> toUTF8(const Bytes& cp1251) {
    return toUTF8(std::string(cp1251.begin(), cp1251.end()));
}

size_t utf8CharCount(const std::string& text) {
    size_t n = 0;
    // For example, "Привет" is 12 bytes and counts as 6. Stray bytes in invalid text count one
    // each.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;  // every byte but continuation bytes
    return n;
}

std::string echoText(std::string_view text) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Cut before a character's first byte, never inside one.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++chars > kEchoChars) {
            return std::string(text.substr(0, i)) + "… (всего " + std::to_string(text.size()) + " байт)";
        }
    }
    return std::string(text);
}

std::string escapeXMLText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // The double quote is not escaped, so the result fits only apostrophe-delimited
        // attributes.
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\'': out += "&#39;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

std::string toHexUpper(const Bytes& data) { return toHex(data, kUpperDigits); }
void appendHexUpper(std::string& out, const uint8_t* data, size_t size) { appendHex(out, data, size, kUpperDigits); }
std::string toHexLower(const Bytes& data) { return toHex(data, "0123456789abcdef"); }

Result<Bytes> fromHex(const std::string& text) {
    // An odd length is refused before any digit is read.
    if (text.size() % 2 != 0) return Error("нечетное количество шестнадцатеричных цифр");
    Bytes out;
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = hexValue(text[i]);
        const int lo = hexValue(text[i + 1]);
        if (hi < 0 || lo < 0) {
            // The first bad digit of the pair is reported, so "0G" gives position 1 and "G0" gives
            // position 0.
            const size_t bad = hi < 0 ? i : i + 1;
            return Error("недопустимый символ шестнадцатеричных данных в позиции " + std::to_string(bad));
        }
        out.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return out;
}

std::string withUtf8Declaration(std::string xml) {
    static constexpr std::string_view kOpen = "<?xml", kClose = "?>", kName = "encoding";
    // The declaration must start at offset 0, so leading whitespace or a byte-order mark leaves
    // the text untouched. Its end is the first "?>".
    if (xml.compare(0, kOpen.size(), kOpen) != 0) return xml;
    const size_t end = xml.find(kClose);
    if (end == std::string::npos) return xml;
    const size_t name = xml.find(kName, kOpen.size());
    // An "encoding" found only after the declaration belongs to the document and is ignored.
    if (name == std::string::npos || name > end) return xml;
    auto skipSpaces = [&](size_t at) { return xml.find_first_not_of(" \t\r\n", at); };
    const size_t equals = skipSpaces(name + kName.size());
    if (equals >= end || xml[equals] != '=') return xml;
    const size_t open = skipSpaces(equals + 1);
    if (open >= end || (xml[open] != '"' && xml[open] != '\'')) return xml;
    const size_t close = xml.find(xml[open], open + 1);
    if (close == std::string::npos || close > end) return xml;
    // Only the text between the quotes is replaced and the quote kind is kept: encoding =
    // 'windows-1251' becomes encoding = 'UTF-8'.
    return xml.replace(open + 1, close - open - 1, "UTF-8");
}

}  // namespace ts::driver
