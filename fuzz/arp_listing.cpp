// The ARP listing the network scan reads: /proc/net/arp turned into lines,
// and the lines of the listing (Windows' "arp -a" form) parsed.
#include "app/discovery/arp_table.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = ts::fuzz::inputText(data, size);

    const ts::app::ArpTable table = ts::app::parseArpListing(text);
    for (const auto& [address, mac] : table) {
        ts::fuzz::check(address.size() <= 15 && mac.size() == 17, "an entry is not an address and a MAC");
    }
    const std::string listing = ts::app::listingFromProcNetArp(text);
    (void)ts::app::parseArpListing(listing);
    return 0;
}
