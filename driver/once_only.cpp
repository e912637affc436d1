#include "driver/once_only.h"

#include <cctype>
#include <string_view>

namespace ts::driver {
namespace {

struct OnceOnly {
    std::string_view element;
    std::string_view key;    // empty: any first attribute, or none
    std::string_view value;  // empty: any value
};

constexpr OnceOnly kOnceOnlyCommands[] = {
    {"REG", "", ""},          // registration and re-registration
    {"MAKE", "FISCAL", ""},   // closing the archive, the MGM reset
    {"MAKE", "REPORT", "Z"},  // the Z report closes the shift
    {"DO", "SHIFT", ""},      // opening and closing a shift
    {"DO", "CHECK", ""},      // every step of a receipt
    {"ADD", "", ""},          // a receipt's item
    {"DO", "OFD", "BEGIN"},   // a second one finds the OFD message's read open
    {"DO", "OFD", "END"},     // a second one finds no read to end
    {"DO", "OFD", "CANCEL"},  // nor to cancel
    {"DO", "OFD", "LOAD"},    // the OFD's receipt takes the document off the FN's queue
    {"FLASH", "", ""},        // a block appended to the image, the image committed
    {"DEVICE", "JOB", ""},    // a restart, the drawer's pulse, the register's own jobs
};

// The start of a command: its element, first attribute and that attribute's value.
struct CommandHead {
    std::string_view element, key, value;
};

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

void skipSpace(std::string_view& text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
}

// Up to the first space or any of `stops`.
std::string_view takeName(std::string_view& text, std::string_view stops) {
    size_t n = 0;
    while (n < text.size() && !isSpace(text[n]) && stops.find(text[n]) == std::string_view::npos) ++n;
    const std::string_view name = text.substr(0, n);
    text.remove_prefix(n);
    return name;
}

CommandHead headOf(std::string_view text) {
    // An XML declaration or a comment ahead of the element is skipped, as the register skips it.
    for (;;) {
        skipSpace(text);
        const std::string_view end = text.substr(0, 2) == "<?" ? "?>" : text.substr(0, 4) == "<!--" ? "-->" : "";
        if (end.empty()) break;
        const size_t at = text.find(end);
        if (at == std::string_view::npos) return {};
        text.remove_prefix(at + end.size());
    }
    if (text.empty() || text.front() != '<') return {};
    text.remove_prefix(1);
    CommandHead head;
    head.element = takeName(text, "/>");
    skipSpace(text);
    head.key = takeName(text, "=/>");
    skipSpace(text);
    if (text.empty() || text.front() != '=') return head;
    text.remove_prefix(1);
    skipSpace(text);
    if (text.empty() || (text.front() != '\'' && text.front() != '"')) return head;
    const char quote = text.front();
    text.remove_prefix(1);
    head.value = text.substr(0, text.find(quote));
    return head;
}

bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool sentOnlyOnce(const std::string& command) {
    const CommandHead head = headOf(command);
    for (const OnceOnly& once : kOnceOnlyCommands) {
        if (!sameLetters(head.element, once.element)) continue;
        if (!once.key.empty() && !sameLetters(head.key, once.key)) continue;
        if (!once.value.empty() && !sameLetters(head.value, once.value)) continue;
        return true;
    }
    return false;
}

}  // namespace ts::driver
