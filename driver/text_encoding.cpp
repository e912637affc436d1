#include "driver/text_encoding.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace ts::driver {
namespace {

// A converter per direction and thread: opening one costs far more than a
// short conversion.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)), error_(errno) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    int openError() const { return error_; }
    iconv_t reset() {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        return cd_;
    }

private:
    iconv_t cd_;
    int error_;
};

Converter& converter(bool toCp1251) {
    thread_local Converter encoder("WINDOWS-1251", "UTF-8");
    thread_local Converter decoder("UTF-8", "WINDOWS-1251");
    return toCp1251 ? encoder : decoder;
}

// One whole conversion with iconv; no transliteration, so an unmappable
// character fails the conversion instead of being replaced.
Result<std::string> convert(bool toCp1251, const char* in, size_t inSize) {
    Converter& conv = converter(toCp1251);
    if (!conv.ok()) return Error(std::string("iconv_open: ") + std::strerror(conv.openError()));
    iconv_t cd = conv.reset();
    std::string out(inSize * 2 + 16, '\0');
    char* inPtr = const_cast<char*>(in);
    size_t inLeft = inSize;
    char* outPtr = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) {
            const size_t used = out.size() - outLeft;
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        const int code = errno;
        const size_t at = inSize - inLeft;
        if (code == EILSEQ) return Error("недопустимый символ в позиции " + std::to_string(at));
        if (code == EINVAL) return Error("неполная последовательность в позиции " + std::to_string(at));
        return Error(std::string("iconv: ") + std::strerror(code));
    }
    out.resize(out.size() - outLeft);
    return out;
}

bool allAscii(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string toHex(const Bytes& data, const char* digits) {
    std::string out;
    out.reserve(data.size() * 2);
    for (uint8_t b : data) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

}  // namespace

Result<Bytes> encodeCP1251(const std::string& text) {
    if (allAscii(text.data(), text.size())) return Bytes(text.begin(), text.end());
    auto converted = convert(true, text.data(), text.size());
    if (!converted.ok()) return Error::wrap("ошибка кодирования в WIN-1251", converted.error());
    const std::string& s = converted.value();
    return Bytes(s.begin(), s.end());
}

Result<std::string> toUTF8(const std::string& cp1251) {
    if (allAscii(cp1251.data(), cp1251.size())) return cp1251;
    // 0x98 is the one unassigned byte of Windows-1251 and iconv refuses it;
    // it becomes U+0098 as browsers read it, so every byte still converts.
    std::string out;
    size_t start = 0;
    for (;;) {
        const size_t hole = cp1251.find('\x98', start);
        const size_t end = hole == std::string::npos ? cp1251.size() : hole;
        auto piece = convert(false, cp1251.data() + start, end - start);
        if (!piece.ok()) return piece.error();
        out += piece.value();
        if (hole == std::string::npos) return out;
        out += "\xC2\x98";
        start = hole + 1;
    }
}

Result<std::string> toUTF8(const Bytes& cp1251) {
    return toUTF8(std::string(cp1251.begin(), cp1251.end()));
}

size_t utf8CharCount(const std::string& text) {
    size_t n = 0;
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

std::string toHexUpper(const Bytes& data) { return toHex(data, "0123456789ABCDEF"); }
std::string toHexLower(const Bytes& data) { return toHex(data, "0123456789abcdef"); }

Result<Bytes> fromHex(const std::string& text) {
    if (text.size() % 2 != 0) return Error("нечетное количество шестнадцатеричных цифр");
    Bytes out;
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = hexValue(text[i]);
        const int lo = hexValue(text[i + 1]);
        if (hi < 0 || lo < 0) {
            const size_t bad = hi < 0 ? i : i + 1;
            return Error("недопустимый символ шестнадцатеричных данных в позиции " + std::to_string(bad));
        }
        out.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return out;
}

}  // namespace ts::driver
