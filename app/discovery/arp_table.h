// The operating system's ARP table: IPv4 address text → MAC address text.
#pragma once

#include <map>
#include <string>

#include "common/error.h"

namespace ts::app {

// Both texts as the listing prints them; an address listed twice keeps the
// last MAC read.
using ArpTable = std::map<std::string, std::string>;

// Reads lines of "address, white space, MAC" (the form of Windows' "arp -a"),
// each trimmed and searched for the ARP line pattern; other lines are
// skipped. A line longer than 64 KiB ends the reading.
ArpTable parseArpListing(const std::string& listing);

// Linux' /proc/net/arp turned into the same "address MAC" lines, one per
// resolved neighbour; incomplete entries (no hardware address yet) are left
// out.
std::string listingFromProcNetArp(const std::string& procNetArp);

// The system's listing: "arp -a" on Windows, the kernel's neighbour table on
// Linux, in the form parseArpListing reads.
Result<std::string> readArpListing();

// readArpListing parsed.
Result<ArpTable> getArpTable();

}  // namespace ts::app
