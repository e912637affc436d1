/*
 * Implements the text.h helpers over string views. It trims the six ASCII white-space bytes and
 * lowers a first Latin or Russian Cyrillic letter by editing its UTF-8 bytes. It prepares integer
 * text for the from_chars call in parseInteger. It splits, joins and checks host and port, and
 * portValue and parsePort both rest on checkPort for the range 0 or 1 to 65535.
 */
#include "common/text.h"

#include <algorithm>

namespace ts {
namespace {

constexpr std::string_view kSpace = " \t\r\n\v\f";

}  // namespace

std::string_view trimView(std::string_view text) {
    const auto first = text.find_first_not_of(kSpace);
    // When no byte is non-blank, the text is empty or all blanks, and both cases give an empty
    // view.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::string trim(std::string_view text) { return std::string(trimView(text)); }

std::string lowerFirstLetter(std::string_view text) {
    std::string out(text);
    if (out.empty()) return out;
    const auto b0 = static_cast<unsigned char>(out[0]);
    if (b0 >= 'A' && b0 <= 'Z') {
        out[0] = static_cast<char>(b0 - 'A' + 'a');
        return out;
    }
    // A lone non-Latin byte cannot be a two-byte Cyrillic capital.
    if (out.size() < 2) return out;
    const auto b1 = static_cast<unsigned char>(out[1]);
    // UTF-8 of А..П is D0 90..9F (а..п: D0 B0..BF), of Р..Я D0 A0..AF (р..я: D1 80..8F), Ё D0 81 (ё: D1 91).
    if (b0 == 0xD0 && b1 >= 0x90 && b1 <= 0x9F) {
        out[1] = static_cast<char>(b1 + 0x20);
    } else if (b0 == 0xD0 && b1 >= 0xA0 && b1 <= 0xAF) {
        out[0] = static_cast<char>(0xD1);
        out[1] = static_cast<char>(b1 - 0x20);
    } else if (b0 == 0xD0 && b1 == 0x81) {
        out[0] = static_cast<char>(0xD1);
        out[1] = static_cast<char>(0x91);
    }
    return out;
}

namespace detail {

std::optional<std::string_view> numberDigits(std::string_view text, const NumberForm& form, bool hex) {
    // With trailing allowed, only the leading blanks go, as whatever follows the digits is ignored
    // anyway; min turns npos for an all-blank text into the whole length, leaving the view empty.
    if (form.blanks && form.trailing) {
        text.remove_prefix(std::min(text.find_first_not_of(kSpace), text.size()));
    } else if (form.blanks) {
        text = trimView(text);
    }
    const bool negative = !text.empty() && text.front() == '-';
    if (negative && !form.minus) return std::nullopt;
    if (!text.empty() && text.front() == '+') {
        if (!form.plus) return std::nullopt;
        text.remove_prefix(1);
        // from_chars would take the '-' of "+-5".
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    // The prefix goes only when digits follow it, so "0x" is left for from_chars, which reads the
    // 0 and leaves the x over.
    if (hex && form.hexPrefix && !negative && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    return text;
}

}  // namespace detail

bool digitsAt(std::string_view text, size_t pos, size_t width, int& out) {
    // Width is compared with the room left rather than adding pos + width, which cannot overflow;
    // nine digits always fit an int.
    if (pos > text.size() || width > text.size() - pos || width > 9) return false;
    const auto value = decimalValue<int>(text.substr(pos, width), {.minus = false});
    if (!value) return false;
    out = *value;
    return true;
}

std::optional<HostPortText> splitHostPort(std::string_view text) {
    // The last colon separates the port, so colons inside a bracketed IPv6 host stay in the host.
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view host = text.substr(0, colon);
    const std::string_view port = text.substr(colon + 1);
    if (!host.empty() && host.front() == '[') {
        // The brackets must close right before the colon, and hold nothing bracketed.
        if (host.back() != ']') return std::nullopt;
        host = host.substr(1, host.size() - 2);
        if (host.find_first_of("[]") != std::string_view::npos) return std::nullopt;
    } else if (host.find_first_of(":[]") != std::string_view::npos) {
        return std::nullopt;
    }
    if (port.find_first_of("[]") != std::string_view::npos) return std::nullopt;
    return HostPortText{std::string(host), std::string(port)};
}

std::string joinHostPort(std::string_view host, int64_t port) {
    const std::string shown = host.find(':') != std::string_view::npos ? "[" + std::string(host) + "]" : std::string(host);
    return shown + ":" + std::to_string(port);
}

Error checkPort(int64_t port, std::string_view target, PortZero zero) {
    const int64_t lowest = zero == PortZero::Allowed ? 0 : 1;
    // An empty Error means success.
    if (port >= lowest && port <= 65535) return {};
    return Error("неверный порт в адресе " + std::string(target) + ": ожидается число от " + std::to_string(lowest) +
                 " до 65535");
}

std::optional<uint16_t> portValue(std::string_view portText, PortZero zero) {
    // Out of range of int64 and not a number at all are refused alike.
    const int64_t port = decimalValue(portText, kSigned).value_or(-1);
    if (checkPort(port, {}, zero)) return std::nullopt;
    return static_cast<uint16_t>(port);
}

Result<uint16_t> parsePort(std::string_view portText, std::string_view target, PortZero zero) {
    const auto port = portValue(portText, zero);
    // The error is rebuilt with -1, which always fails the range, so every refused text gets the
    // one message naming the target and the allowed range.
    if (!port) return checkPort(-1, target, zero);
    return *port;
}

}  // namespace ts
