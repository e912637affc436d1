// The machine's interface addresses and the neighbour addresses the network
// search sends its wake-up datagrams to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"

namespace ts::app {

// One address-with-mask of a local interface, reduced to what the search needs.
struct InterfaceAddress {
    std::string interfaceName;
    // The IPv4 form: an IPv4 address or an IPv4-mapped IPv6 one; empty for
    // plain IPv6. Host byte order.
    std::optional<uint32_t> ipv4;
    // Count of leading one bits of the mask as the system gives it (32 or
    // 128 bits); 0 when the one bits are not contiguous.
    int prefixLength = 0;
    // The last 32 bits of the mask, host byte order.
    uint32_t maskV4 = 0;
    // A loopback address, or an address of a loopback interface.
    bool loopback = false;
};

// Every address-with-mask of every interface (getifaddrs on POSIX).
Result<std::vector<InterfaceAddress>> listInterfaceAddresses();

// Leading one bits of a big-endian mask; 0 when the ones are not contiguous.
int maskPrefixLength(const uint8_t* mask, size_t size);

// Hosts 1..254 of the /24 around the address, the own address left out; none
// for loopback, plain IPv6 or a prefix shorter than 24 bits. Host byte order.
std::vector<uint32_t> probeTargets(const InterfaceAddress& address);

// "a.b.c.d" of a host-order IPv4 address.
std::string ipv4Text(uint32_t address);

}  // namespace ts::app
