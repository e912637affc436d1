#include "app/discovery/arp_table.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

#include "app/support/run_program.h"
#include "common/files.h"
#include "common/text.h"

namespace ts::app {

namespace {

constexpr size_t kMaxLine = 64 * 1024;

// The ARP line pattern
//   (\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3})\s+([0-9a-fA-F]{2}[:-]...[0-9a-fA-F]{2})
// matched by hand, leftmost match first as a regex search would find it.
// std::regex recurses once per character and overflows the stack on a long
// run of blanks; this takes constant stack and linear time.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

constexpr size_t kMacLength = 17;  // six hex pairs and five separators

// The end of an IPv4 address (four groups of one to three digits) starting
// at `pos`, or npos. A group of more than three digits cannot be followed by
// the "." or the blank the pattern needs, so a group's digits are taken whole
// (and counted only up to four, keeping the search linear).
size_t addressEnd(std::string_view s, size_t pos) {
    for (int group = 0; group < 4; ++group) {
        if (group > 0) {
            if (pos >= s.size() || s[pos] != '.') return std::string_view::npos;
            ++pos;
        }
        const size_t start = pos;
        while (pos < s.size() && pos - start <= 3 && isDigit(s[pos])) ++pos;
        if (pos == start || pos - start > 3) return std::string_view::npos;
    }
    return pos;
}

bool macAt(std::string_view s, size_t pos) {
    if (s.size() - pos < kMacLength) return false;
    for (size_t i = 0; i < kMacLength; ++i) {
        const char c = s[pos + i];
        if (i % 3 == 2 ? (c != ':' && c != '-') : !isHex(c)) return false;
    }
    return true;
}

struct ArpMatch {
    std::string address, mac;
};

std::optional<ArpMatch> searchArpLine(std::string_view line) {
    for (size_t start = 0; start < line.size(); ++start) {
        // Every digit may begin a match: "1234.5.6.7" matches from its "2".
        if (!isDigit(line[start])) continue;
        const size_t end = addressEnd(line, start);
        if (end == std::string_view::npos || end >= line.size() || !isBlank(line[end])) continue;
        size_t mac = end;
        while (mac < line.size() && isBlank(line[mac])) ++mac;
        if (macAt(line, mac)) {
            return ArpMatch{std::string(line.substr(start, end - start)), std::string(line.substr(mac, kMacLength))};
        }
    }
    return std::nullopt;
}

// ATF_COM: the kernel holds a hardware address for the entry.
constexpr unsigned kCompleteFlag = 0x2;

}  // namespace

ArpTable parseArpListing(const std::string& listing) {
    ArpTable table;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() > kMaxLine) break;
        if (auto match = searchArpLine(trim(line))) table[match->address] = match->mac;
    }
    return table;
}

std::string listingFromProcNetArp(const std::string& procNetArp) {
    // Columns: IP address, HW type, Flags, HW address, Mask, Device; the
    // first line is the header.
    std::istringstream lines(procNetArp);
    std::string line;
    std::string listing;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string address, hwType, flags, mac;
        if (!(fields >> address >> hwType >> flags >> mac)) continue;
        const auto flagBits = hexValue<unsigned long>(flags, {.hexPrefix = true});
        if (!flagBits || (*flagBits & kCompleteFlag) == 0) continue;
        listing += address + " " + mac + "\n";
    }
    return listing;
}

#ifndef _WIN32
Result<std::string> readArpListing() {
    // About 80 bytes an entry: room for tens of thousands of neighbours.
    auto text = readFile("/proc/net/arp", 4 << 20);
    if (!text.ok()) return text.error();
    return listingFromProcNetArp(text.value());
}
#else
Result<std::string> readArpListing() {
    // "arp -a" run directly, without a shell, its standard output read back.
    auto run = runProgram({"arp", "-a"}, ReadBack::Output);
    if (!run.ok()) return run.error();
    if (run.value().exitCode != 0) return Error("arp -a: exit status " + std::to_string(run.value().exitCode));
    return std::move(run.value().output);
}
#endif

Result<ArpTable> getArpTable() {
    auto listing = readArpListing();
    if (!listing.ok()) return listing.error();
    return parseArpListing(listing.value());
}

}  // namespace ts::app
