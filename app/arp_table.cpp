/*
 * Builds a map from IPv4 address to MAC address out of the system's neighbour table. On Linux,
 * /proc/net/arp is read and listingFromProcNetArp rewrites its complete entries as "address mac"
 * lines. On Windows, the output of "arp -a" is captured. parseArpListing pulls the pairs out of
 * either text, and getArpTable chains the reading and the parsing, passing an error through.
 */
#include "app/arp_table.h"

#include <regex>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#endif

#include "common/files.h"
#include "common/text.h"

namespace ts::app {

namespace {

// Past a line this long the parse stops altogether, keeping the pairs found before it.
constexpr size_t kMaxLine = 64 * 1024;

const std::regex& arpLinePattern() {
    // Four dot-separated groups of one to three digits, whitespace, then six hex pairs joined by
    // ':' or '-'. The groups are not range-checked, and regex_search ignores whatever else is on
    // the line.
    static const std::regex pattern(
        R"((\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3})\s+([0-9a-fA-F]{2}[:-][0-9a-fA-F]{2}[:-][0-9a-fA-F]{2}[:-][0-9a-fA-F]{2}[:-][0-9a-fA-F]{2}[:-][0-9a-fA-F]{2}))");
    return pattern;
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
        std::smatch match;
        const std::string trimmed = trim(line);
        // An address listed twice keeps the MAC of its last line.
        if (std::regex_search(trimmed, match, arpLinePattern())) table[match[1].str()] = match[2].str();
    }
    return table;
}

std::string listingFromProcNetArp(const std::string& procNetArp) {
    // Columns: IP address, HW type, Flags, HW address, Mask, Device; the
    // first line is the header.
    std::istringstream lines(procNetArp);
    std::string line;
    std::string listing;
    // The header line is dropped; an empty input gives an empty listing.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string address, hwType, flags, mac;
        // A line with fewer than four fields is skipped.
        if (!(fields >> address >> hwType >> flags >> mac)) continue;
        // Flags are written as hex with a "0x" prefix; a value that does not parse, or lacks the
        // complete bit, skips the entry.
        const auto flagBits = hexValue<unsigned long>(flags, {.hexPrefix = true});
        if (!flagBits || (*flagBits & kCompleteFlag) == 0) continue;
        // Written in the same "address mac" form that parseArpListing's pattern expects.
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
    // "arp -a" run directly, without a shell, its standard output captured.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return Error("arp -a: CreatePipe " + std::to_string(GetLastError()));
    // Only the write end is inherited, so the child holds no handle to the read end.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    wchar_t commandLine[] = L"arp -a";
    const BOOL started = CreateProcessW(nullptr, commandLine, nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                                        &startup, &process);
    // Taken at once, since the CloseHandle calls below may change the last error.
    const DWORD startError = GetLastError();
    // The parent's write end is closed here, so ReadFile reports the end once arp exits; left
    // open, the read loop would never end.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return Error("arp -a: CreateProcess " + std::to_string(startError));
    }
    std::string output;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, chunk, sizeof(chunk), &got, nullptr) && got > 0) output.append(chunk, got);
    CloseHandle(readEnd);
    // Output is drained before waiting, so the child cannot block on a full pipe.
    WaitForSingleObject(process.hProcess, INFINITE);
    // Starts non-zero, so a failed GetExitCodeProcess counts as a failed run.
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    // A non-zero exit status discards whatever output was read.
    if (exitCode != 0) return Error("arp -a: exit status " + std::to_string(exitCode));
    return output;
}
#endif

Result<ArpTable> getArpTable() {
    auto listing = readArpListing();
    if (!listing.ok()) return listing.error();
    return parseArpListing(listing.value());
}

}  // namespace ts::app
