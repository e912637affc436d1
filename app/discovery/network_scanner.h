// Finding Orvek registers on the local networks: wake every neighbour with
// a UDP datagram, read the ARP table, keep the MACs 00-22-00-..., confirm
// each by a TCP connection to port 8200.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/discovery/arp_table.h"
#include "common/error.h"

namespace ts::app {

enum class MessageKind { Information, Warning };

// What the search does to the action button: "Сканирование..." and disabled
// while it runs; afterwards the caption is recomputed and the button enabled.
enum class ScanButtonState { Scanning, Restored };

// How the search reaches the user. Every call is made on the thread that runs
// the search; the desktop program posts each to the window thread in the
// order made, the command-line tool prints. An empty member is skipped.
struct ScanCallbacks {
    std::function<void(const std::string& line)> log;
    // A result box; the next call (the button) follows once it is closed.
    std::function<void(const std::string& title, const std::string& text, MessageKind kind)> message;
    // The confirmed "address:8200" entries, in arrival order, for the target
    // list just before its "Поиск в сети / Ввести IP..." item.
    std::function<void(const std::vector<std::string>& entries)> addTargets;
    std::function<void(ScanButtonState state)> button;
};

inline constexpr uint16_t kDevicePort = 8200;

struct ScanSettings {
    std::chrono::milliseconds arpSettle{1000};  // pause before reading the table
    std::chrono::milliseconds tcpTimeout{500};
    uint16_t devicePort = kDevicePort;
    // The two system steps. Tests put their own here to run the workflow on
    // loopback without probing any network.
    std::function<Error()> triggerDiscovery;      // default: triggerArpDiscovery
    std::function<Result<ArpTable>()> readTable;  // default: getArpTable
};

// Sends one zero byte to port 8200 of every neighbour of every local IPv4
// network (/24 or narrower, the whole /24 around the address), at most 100
// at a time, and returns when all are sent. Send errors are ignored; only a
// failure to list the interface addresses is returned.
Error triggerArpDiscovery();

// The datagram sender on its own: one zero byte to each target:port, at most
// maxInFlight at a time, each given up after timeout.
void sendWakeUpDatagrams(const std::vector<uint32_t>& targets, uint16_t port, std::chrono::milliseconds timeout,
                         size_t maxInFlight);

// True for a MAC that begins with 00-22-00 once "-" and ":" are removed and
// letters upper-cased.
bool isOrvekMac(const std::string& mac);

// The whole search. Returns the confirmed entries ("address:8200", arrival
// order; possibly none), or the error of reading the ARP table.
Result<std::vector<std::string>> runNetworkScan(const ScanCallbacks& callbacks, const ScanSettings& settings = {});

}  // namespace ts::app
