/*
 * Reads the system's interface list into InterfaceAddress records, each with an optional
 * host-order IPv4 form, a prefix length and the low 32 mask bits. probeTargets turns one record
 * into the neighbour addresses to probe. Both listings copy what they need out of system-owned
 * memory before it is freed.
 */
#include "app/discovery/interface_addresses.h"

#include <cerrno>
#include <cstring>

#ifndef _WIN32
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#else
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#endif

#include "common/scope_exit.h"

namespace ts::app {

namespace {

// Only a prefix of 24 bits or more gets probes; a /16, about 65 thousand hosts, gets none.
constexpr int kSmallestPrefix = 24;
constexpr uint32_t kLoopbackNet = 0x7F000000;  // 127.0.0.0/8

// Turns bytes in network order into a host-order value: {192, 168, 1, 10} gives 0xC0A8010A.
uint32_t readBigEndian32(const uint8_t* bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

#ifndef _WIN32
// Fills the address part from one getifaddrs entry; false for families that
// carry no IP address.
bool fromIfaddr(const ifaddrs& entry, InterfaceAddress& out) {
    const sockaddr* addr = entry.ifa_addr;
    const sockaddr* mask = entry.ifa_netmask;
    // An entry may lack an address or a mask; it gives nothing to probe and is skipped.
    if (addr == nullptr || mask == nullptr) return false;
    out.interfaceName = entry.ifa_name ? entry.ifa_name : "";
    out.loopback = (entry.ifa_flags & IFF_LOOPBACK) != 0;
    if (addr->sa_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(addr);
        const auto* m = reinterpret_cast<const sockaddr_in*>(mask);
        // The bytes are copied out as stored, in network order, so readBigEndian32 yields host
        // order on any machine.
        uint8_t maskBytes[4];
        std::memcpy(maskBytes, &m->sin_addr, 4);
        uint8_t addrBytes[4];
        std::memcpy(addrBytes, &a->sin_addr, 4);
        out.ipv4 = readBigEndian32(addrBytes);
        out.maskV4 = readBigEndian32(maskBytes);
        out.prefixLength = maskPrefixLength(maskBytes, 4);
        return true;
    }
    if (addr->sa_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(addr);
        const auto* m = reinterpret_cast<const sockaddr_in6*>(mask);
        const uint8_t* addrBytes = a->sin6_addr.s6_addr;
        const uint8_t* maskBytes = m->sin6_addr.s6_addr;
        out.prefixLength = maskPrefixLength(maskBytes, 16);
        // Only the last 32 bits of the 128-bit mask are kept, so a /120 gives 0xFFFFFF00.
        out.maskV4 = readBigEndian32(maskBytes + 12);
        if (IN6_IS_ADDR_LOOPBACK(&a->sin6_addr)) out.loopback = true;
        if (IN6_IS_ADDR_V4MAPPED(&a->sin6_addr)) out.ipv4 = readBigEndian32(addrBytes + 12);
        return true;
    }
    return false;
}
#endif

}  // namespace

int maskPrefixLength(const uint8_t* mask, size_t size) {
    int ones = 0;
    bool zeroSeen = false;
    for (size_t i = 0; i < size; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool one = (mask[i] >> bit) & 1;
            if (one && zeroSeen) return 0;
            if (one) ++ones;
            else zeroSeen = true;
        }
    }
    return ones;
}

std::vector<uint32_t> probeTargets(const InterfaceAddress& address) {
    std::vector<uint32_t> targets;
    if (address.loopback || !address.ipv4) return targets;
    const uint32_t own = *address.ipv4;
    // Catches 127.x.x.x addresses even when the interface flags do not mark them as loopback.
    if ((own & 0xFF000000) == kLoopbackNet) return targets;
    if (address.prefixLength < kSmallestPrefix) return targets;
    const uint32_t base = (own & address.maskV4) & 0xFFFFFF00;
    for (uint32_t host = 1; host <= 254; ++host) {
        const uint32_t target = base | host;
        if (target != own) targets.push_back(target);
    }
    return targets;
}

std::string ipv4Text(uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

#ifndef _WIN32
Result<std::vector<InterfaceAddress>> listInterfaceAddresses() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return Error(std::string("getifaddrs: ") + std::strerror(errno));
    }
    // Frees the list on every return after getifaddrs succeeded; the records hold copied strings,
    // not pointers into it.
    const ScopeExit freeList([list] { freeifaddrs(list); });
    std::vector<InterfaceAddress> addresses;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        InterfaceAddress address;
        if (fromIfaddr(*entry, address)) addresses.push_back(address);
    }
    return addresses;
}
#else
Result<std::vector<InterfaceAddress>> listInterfaceAddresses() {
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG rc = ERROR_BUFFER_OVERFLOW;
    // On ERROR_BUFFER_OVERFLOW the call stores the size it needs, so the buffer is regrown and the
    // call is retried; a third overflow ends in the error below.
    for (int attempt = 0; attempt < 3 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        rc = GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                  nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (rc != NO_ERROR) return Error("GetAdaptersAddresses: " + std::to_string(rc));
    std::vector<InterfaceAddress> addresses;
    for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter; adapter = adapter->Next) {
        for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
            const sockaddr* addr = unicast->Address.lpSockaddr;
            if (addr == nullptr) continue;
            InterfaceAddress out;
            out.interfaceName = adapter->AdapterName ? adapter->AdapterName : "";
            out.loopback = adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
            const int bits = unicast->OnLinkPrefixLength;
            if (addr->sa_family == AF_INET) {
                uint8_t bytes[4];
                std::memcpy(bytes, &reinterpret_cast<const sockaddr_in*>(addr)->sin_addr, 4);
                out.ipv4 = readBigEndian32(bytes);
                out.prefixLength = bits;
                // For 24 bits, ~(0xFFFFFFFF >> 24) gives 0xFFFFFF00; 0 and 32 are handled apart
                // because shifting by 32 is undefined.
                out.maskV4 = bits <= 0 ? 0 : (bits >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> bits));
            } else if (addr->sa_family == AF_INET6) {
                const auto* a6 = reinterpret_cast<const sockaddr_in6*>(addr);
                const uint8_t* bytes = a6->sin6_addr.s6_addr;
                out.prefixLength = bits;
                // The low 32 mask bits start after bit 96: a /120 leaves 24 of them, giving
                // 0xFFFFFF00, and a /64 leaves none, giving 0.
                const int v4bits = bits - 96;
                out.maskV4 = v4bits <= 0 ? 0 : (v4bits >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> v4bits));
                if (IN6_IS_ADDR_LOOPBACK(&a6->sin6_addr)) out.loopback = true;
                if (IN6_IS_ADDR_V4MAPPED(&a6->sin6_addr)) out.ipv4 = readBigEndian32(bytes + 12);
            } else {
                continue;
            }
            addresses.push_back(out);
        }
    }
    return addresses;
}
#endif

}  // namespace ts::app
