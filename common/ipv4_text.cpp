/*
 * Parses a strict dotted quad, building the address one part at a time.
 */
#include "common/ipv4_text.h"

namespace ts {

std::optional<uint32_t> parseIpv4(std::string_view text) {
    uint32_t address = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (text.empty() || text.front() != '.') return std::nullopt;
            text.remove_prefix(1);
        }
        size_t digits = 0;
        uint32_t value = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
            value = value * 10 + static_cast<uint32_t>(text[digits] - '0');
            // More than three digits fails at once, which also keeps value at 999 or below.
            if (++digits > 3) return std::nullopt;
        }
        // "0" alone is allowed and "01" is not; a part such as 256 fails on its value.
        if (digits == 0 || value > 255 || (digits > 1 && text.front() == '0')) return std::nullopt;
        text.remove_prefix(digits);
        address = (address << 8) | value;
    }
    if (!text.empty()) return std::nullopt;
    return address;
}

}  // namespace ts
