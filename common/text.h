// Small text helpers every layer needs: trimming, integers in decimal and
// hexadecimal with the leniency spelled out by the caller, and host:port.
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"

namespace ts {

// Without the white space (blank, tab, line ends, vertical tab, form feed) at
// both ends.
std::string_view trimView(std::string_view text);
std::string trim(std::string_view text);
// The text with its first letter in lower case (Latin or Cyrillic), to put a
// name in the middle of a sentence: "Кассовый чек" → "кассовый чек".
std::string lowerFirstLetter(std::string_view text);

// What an integer's text may hold besides its digits. The default is strict:
// the digits, and a '-' where the type is signed.
struct NumberForm {
    bool plus = false;       // a leading '+'
    bool minus = true;       // a leading '-' (signed types only)
    bool blanks = false;     // white space around the number
    bool trailing = false;   // anything after the digits is ignored
    bool hexPrefix = false;  // "0x" or "0X" before hexadecimal digits
};

// A sign before the digits is welcome: "+500" and "-5" both read.
inline constexpr NumberForm kSigned{.plus = true};

enum class NumberStatus { Ok, Invalid, OutOfRange };

namespace detail {
// The digits `from_chars` should see, or nothing when the form refuses the text.
std::optional<std::string_view> numberDigits(std::string_view text, const NumberForm& form, bool hex);
}  // namespace detail

template <std::integral Int>
NumberStatus parseInteger(std::string_view text, Int& out, NumberForm form = {}, int base = 10) {
    const auto digits = detail::numberDigits(text, form, base == 16);
    if (!digits || digits->empty()) return NumberStatus::Invalid;
    const char* first = digits->data();
    const char* last = first + digits->size();
    Int value{};
    const auto [end, ec] = std::from_chars(first, last, value, base);
    if (ec == std::errc::result_out_of_range) return NumberStatus::OutOfRange;
    if (ec != std::errc() || end == first || (end != last && !form.trailing)) return NumberStatus::Invalid;
    out = value;
    return NumberStatus::Ok;
}

// The value, or nothing when the text is not such a number or does not fit.
template <std::integral Int = int64_t>
std::optional<Int> decimalValue(std::string_view text, NumberForm form = {}) {
    Int value{};
    if (parseInteger(text, value, form) != NumberStatus::Ok) return std::nullopt;
    return value;
}

template <std::integral Int = uint64_t>
std::optional<Int> hexValue(std::string_view text, NumberForm form = {}) {
    Int value{};
    if (parseInteger(text, value, form, 16) != NumberStatus::Ok) return std::nullopt;
    return value;
}

// Exactly `width` ASCII digits at `pos` (fixed-width date and time fields);
// `out` is left alone when they are not there.
bool digitsAt(std::string_view text, size_t pos, size_t width, int& out);

// Host and port as written: "host:port" split at the last ':', "[v6]:port"
// without its brackets.
struct HostPortText {
    std::string host;
    std::string port;
};

// Nothing when the text has no ':', when the host holds a ':' outside
// brackets ("fe80::1"), or when brackets stand anywhere but around the host.
std::optional<HostPortText> splitHostPort(std::string_view text);

// "host:port", or "[host]:port" for a host holding ':' (an IPv6 address).
std::string joinHostPort(std::string_view host, int64_t port);

// 0 is a port only where the caller gives it a meaning (listen on any free port).
enum class PortZero { Refused, Allowed };

// Whether a port number is one: 1–65535 (or 0 where allowed). The error names
// the target as typed: "неверный порт в адресе 127.0.0.1:85136: ожидается
// число от 1 до 65535".
Error checkPort(int64_t port, std::string_view target, PortZero zero = PortZero::Refused);

// A port text, decimal with an optional '+', checked as above.
std::optional<uint16_t> portValue(std::string_view portText, PortZero zero = PortZero::Refused);
Result<uint16_t> parsePort(std::string_view portText, std::string_view target, PortZero zero = PortZero::Refused);

}  // namespace ts
