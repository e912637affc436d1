/*
 * Runs the device search as blocking steps on the calling thread. triggerArpDiscovery expands the
 * interface addresses into /24 neighbours and has DatagramSenders send each a one-byte datagram.
 * After the arpSettle pause, runNetworkScan reads the ARP table and keeps the entries isOrvekMac
 * accepts. confirmCandidates then tries a TCP connection to each. Each network step drives its own
 * local io_context, so its handlers share state without locks.
 */
#include "app/discovery/network_scanner.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <thread>

#include <asio.hpp>

#include "app/discovery/interface_addresses.h"
#include "common/text.h"

namespace ts::app {

namespace {

constexpr size_t kMaxDatagramsInFlight = 100;
constexpr std::chrono::milliseconds kDatagramTimeout{100};
// Compared against the MAC with separators removed and letters upper-cased, so "00-22-00-..." and
// "00:22:00:..." both match.
const char* const kMacPrefix = "002200";

// One datagram sender; each finished sender starts the next target, so at
// most maxInFlight exist at once.
class DatagramSenders {
public:
    // targets_ is only a reference, so the vector must outlive run(); sendWakeUpDatagrams uses the
    // class for one blocking call and no longer.
    DatagramSenders(const std::vector<uint32_t>& targets, uint16_t port, std::chrono::milliseconds timeout)
        : targets_(targets), port_(port), timeout_(timeout) {}

    // With 253 targets and 100 slots, 100 starts are posted and the other 153 follow as sends
    // finish; io_.run() returns when no handler is left.
    void run(size_t maxInFlight) {
        const size_t first = std::min(maxInFlight, targets_.size());
        for (size_t i = 0; i < first; ++i) asio::post(io_, [this] { startNext(); });
        io_.run();
    }

private:
    struct Sender {
        explicit Sender(asio::io_context& io) : socket(io), timer(io) {}
        asio::ip::udp::socket socket;
        asio::steady_timer timer;
    };

    void startNext() {
        // A target that cannot even be addressed frees its slot at once.
        while (next_ < targets_.size()) {
            const asio::ip::udp::endpoint endpoint(asio::ip::address_v4(targets_[next_++]), port_);
            auto sender = std::make_shared<Sender>(io_);
            asio::error_code ec;
            sender->socket.open(asio::ip::udp::v4(), ec);
            if (!ec) sender->socket.connect(endpoint, ec);
            // A failed open or connect moves straight on to the next target within the same slot;
            // connecting a UDP socket only fixes its destination.
            if (ec) continue;
            sender->timer.expires_after(timeout_);
            // A timer that fires with no error means the send is still pending; closing the socket
            // aborts it, and the send handler then frees the slot.
            sender->timer.async_wait([sender](const asio::error_code& waited) {
                asio::error_code ignored;
                if (!waited) sender->socket.close(ignored);
            });
            sender->socket.async_send(asio::buffer(kPayload, sizeof kPayload),
                                      [this, sender](const asio::error_code&, size_t) {
                                          sender->timer.cancel();
                                          asio::error_code ignored;
                                          sender->socket.close(ignored);
                                          startNext();
                                      });
            return;
        }
    }

    // The content does not matter: sending to a neighbour first needs its MAC resolved, which
    // fills the ARP table.
    static constexpr unsigned char kPayload[1] = {0};
    asio::io_context io_;
    const std::vector<uint32_t>& targets_;
    // Index of the next target not yet started; only handlers on io_'s one running thread touch
    // it.
    size_t next_ = 0;
    uint16_t port_;
    std::chrono::milliseconds timeout_;
};

// Opens one TCP connection per candidate, all at once; the addresses whose
// port accepted, in the order the acceptances arrived.
std::vector<std::string> confirmCandidates(const std::vector<std::string>& candidates, const ScanSettings& settings,
                                           const std::function<void(const std::string&)>& log) {
    // io.run() returns only after every connect and timer handler has run, so the references those
    // handlers capture stay valid.
    asio::io_context io;
    std::vector<std::string> confirmed;
    struct Prober {
        explicit Prober(asio::io_context& io) : socket(io), timer(io) {}
        asio::ip::tcp::socket socket;
        asio::steady_timer timer;
    };
    auto reportClosed = [&log](const std::string& address) {
        log("IP " + address + ": MAC совпал, но порт " + std::to_string(kDevicePort) + " закрыт.");
    };
    for (const std::string& address : candidates) {
        asio::error_code ec;
        const auto ip = asio::ip::make_address(address, ec);
        // Text that is not an IP address is reported like a closed port, and no connection is
        // tried.
        if (ec) {
            reportClosed(address);
            continue;
        }
        auto prober = std::make_shared<Prober>(io);
        prober->timer.expires_after(settings.tcpTimeout);
        prober->timer.async_wait([prober](const asio::error_code& waited) {
            asio::error_code ignored;
            if (!waited) prober->socket.close(ignored);
        });
        prober->socket.async_connect(asio::ip::tcp::endpoint(ip, settings.devicePort),
                                     [prober, address, &confirmed, &reportClosed](const asio::error_code& connected) {
                                         prober->timer.cancel();
                                         asio::error_code ignored;
                                         prober->socket.close(ignored);
                                         if (connected) reportClosed(address);
                                         else confirmed.push_back(address);
                                     });
    }
    io.run();
    return confirmed;
}

}  // namespace

void sendWakeUpDatagrams(const std::vector<uint32_t>& targets, uint16_t port, std::chrono::milliseconds timeout,
                         size_t maxInFlight) {
    // Returns without starting anything when there is nothing to send or no slot to send in.
    if (targets.empty() || maxInFlight == 0) return;
    DatagramSenders(targets, port, timeout).run(maxInFlight);
}

Error triggerArpDiscovery() {
    auto addresses = listInterfaceAddresses();
    if (!addresses.ok()) return addresses.error();
    std::vector<uint32_t> targets;
    for (const InterfaceAddress& address : addresses.value()) {
        const auto around = probeTargets(address);
        targets.insert(targets.end(), around.begin(), around.end());
    }
    sendWakeUpDatagrams(targets, kDevicePort, kDatagramTimeout, kMaxDatagramsInFlight);
    // Send failures never surface; an empty Error is success.
    return {};
}

bool isOrvekMac(const std::string& mac) {
    std::string bare;
    for (char c : mac) {
        if (c == '-' || c == ':') continue;
        bare.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    // rfind at 0 tests for a prefix: "00-22-00-1a-2b-3c" becomes "0022001A2B3C" and matches; a MAC
    // with fewer than six digits never does.
    return bare.rfind(kMacPrefix, 0) == 0;
}

Result<std::vector<std::string>> runNetworkScan(const ScanCallbacks& given, const ScanSettings& settings) {
    // Empty callbacks are replaced by no-ops on a copy, so every later call can be made without a
    // check.
    ScanCallbacks callbacks = given;
    if (!callbacks.log) callbacks.log = [](const std::string&) {};
    if (!callbacks.message) callbacks.message = [](const std::string&, const std::string&, MessageKind) {};
    if (!callbacks.addTargets) callbacks.addTargets = [](const std::vector<std::string>&) {};
    if (!callbacks.button) callbacks.button = [](ScanButtonState) {};
    const auto& log = callbacks.log;
    callbacks.button(ScanButtonState::Scanning);
    log("--- Запуск поиска по ARP (MAC 00-22-00...) ---");

    const Error triggered = settings.triggerDiscovery ? settings.triggerDiscovery() : triggerArpDiscovery();
    // A failed trigger is only logged, because the table may still hold neighbours learned
    // earlier.
    if (triggered) log("Ошибка инициации ARP: " + triggered.message());

    std::this_thread::sleep_for(settings.arpSettle);

    auto table = settings.readTable ? settings.readTable() : getArpTable();
    if (!table.ok()) {
        const Error failed = Error::wrap("Ошибка чтения ARP таблицы", table.error());
        log(failed.message());
        callbacks.button(ScanButtonState::Restored);
        return failed;
    }

    std::vector<std::string> candidates;
    for (const auto& [address, mac] : table.value()) {
        if (!isOrvekMac(mac)) continue;
        log("Найден кандидат в ARP: " + address + " [" + mac + "]");
        candidates.push_back(address);
    }
    if (candidates.empty()) {
        log("Устройства Orvek не найдены в ARP.");
        callbacks.message("Результат", "Устройства не найдены.\nПопробуйте пропинговать устройство вручную.",
                          MessageKind::Information);
        callbacks.button(ScanButtonState::Restored);
        return std::vector<std::string>{};
    }

    log("Проверка порта " + std::to_string(kDevicePort) + " у " + std::to_string(candidates.size()) +
        " кандидатов...");
    const std::vector<std::string> confirmed = confirmCandidates(candidates, settings, log);

    std::vector<std::string> entries;
    for (const std::string& address : confirmed) {
        log("ПОДТВЕРЖДЕНО: " + address);
        // Only addresses that accepted are listed, in the order their connections succeeded, each
        // joined with settings.devicePort.
        entries.push_back(joinHostPort(address, settings.devicePort));
    }
    if (!entries.empty()) {
        callbacks.addTargets(entries);
        log("Найдено " + std::to_string(entries.size()) + " устр.");
    } else {
        log("Порт " + std::to_string(kDevicePort) + " недоступен у найденных MAC.");
        callbacks.message("Результат", "Устройства найдены по MAC, но порт 8200 закрыт.", MessageKind::Warning);
    }
    callbacks.button(ScanButtonState::Restored);
    return entries;
}

}  // namespace ts::app
