// The search workflow end to end on loopback: the datagram step and the ARP
// table are stood in for (no network is probed), the TCP confirmations are
// real connections to listeners on 127.0.0.1 and 127.0.0.3.
#include <gtest/gtest.h>

#include <asio.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/discovery/network_scanner.h"

namespace ts::app {
namespace {

// One run of the search. triggerError makes the discovery trigger fail and tableError makes the
// table read fail; otherwise table is returned as the ARP table. The expected lists hold callbacks
// in call order and the returned entries.
struct ScanCase {
    const char* name;
    std::optional<std::string> triggerError;
    std::optional<std::string> tableError;
    ArpTable table;
    std::vector<std::string> expectedEvents;  // "{port}" stands for the listeners' port
    std::vector<std::string> expectedEntries;
};

// Test listings show the case's name, not its bytes.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

const ScanCase kCases[] = {
    {"OpenPortConfirmedClosedReportedOtherMacIgnored",
     std::nullopt,
     std::nullopt,
     {{"127.0.0.1", "00-22-00-aa-bb-cc"}, {"127.0.0.2", "00:22:00:AA:BB:CD"}, {"127.0.0.3", "00-22-01-00-00-01"}},
     {"button Scanning", "log --- Запуск поиска по ARP (MAC 00-22-00...) ---",
      "log Найден кандидат в ARP: 127.0.0.1 [00-22-00-aa-bb-cc]",
      "log Найден кандидат в ARP: 127.0.0.2 [00:22:00:AA:BB:CD]", "log Проверка порта 8200 у 2 кандидатов...",
      "log IP 127.0.0.2: MAC совпал, но порт 8200 закрыт.", "log ПОДТВЕРЖДЕНО: 127.0.0.1", "targets 127.0.0.1:{port}",
      "log Найдено 1 устр.", "button Restored"},
     {"127.0.0.1:{port}"}},
    {"InterfaceListingFailureIsLoggedAndTableStillRead",
     "getifaddrs: boom",
     std::nullopt,
     {{"127.0.0.1", "00-22-00-00-00-01"}},
     {"button Scanning", "log --- Запуск поиска по ARP (MAC 00-22-00...) ---", "log Ошибка инициации ARP: getifaddrs: boom",
      "log Найден кандидат в ARP: 127.0.0.1 [00-22-00-00-00-01]", "log Проверка порта 8200 у 1 кандидатов...",
      "log ПОДТВЕРЖДЕНО: 127.0.0.1", "targets 127.0.0.1:{port}", "log Найдено 1 устр.", "button Restored"},
     {"127.0.0.1:{port}"}},
    {"UnreadableTableEndsWithoutMessageBox",
     std::nullopt,
     "не удалось открыть /proc/net/arp",
     {},
     {"button Scanning", "log --- Запуск поиска по ARP (MAC 00-22-00...) ---",
      "log Ошибка чтения ARP таблицы: не удалось открыть /proc/net/arp", "button Restored"},
     {}},
    {"NoMatchingMacShowsInformationBox",
     std::nullopt,
     std::nullopt,
     {{"127.0.0.3", "00-22-01-00-00-01"}},
     {"button Scanning", "log --- Запуск поиска по ARP (MAC 00-22-00...) ---", "log Устройства Orvek не найдены в ARP.",
      "message Information Результат|Устройства не найдены.\nПопробуйте пропинговать устройство вручную.",
      "button Restored"},
     {}},
    {"AllPortsClosedShowsWarningBox",
     std::nullopt,
     std::nullopt,
     {{"127.0.0.2", "00-22-00-00-00-02"}},
     {"button Scanning", "log --- Запуск поиска по ARP (MAC 00-22-00...) ---",
      "log Найден кандидат в ARP: 127.0.0.2 [00-22-00-00-00-02]", "log Проверка порта 8200 у 1 кандидатов...",
      "log IP 127.0.0.2: MAC совпал, но порт 8200 закрыт.", "log Порт 8200 недоступен у найденных MAC.",
      "message Warning Результат|Устройства найдены по MAC, но порт 8200 закрыт.", "button Restored"},
     {}},
};

// Replaces every "{port}" with the listeners' port. Each search restarts from the front, which
// ends because a port number never contains the mark.
std::string withPort(std::string text, uint16_t port) {
    const std::string mark = "{port}";
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
        text.replace(at, mark.size(), std::to_string(port));
    }
    return text;
}

class NetworkScanTest : public testing::TestWithParam<ScanCase> {
protected:
    // Listeners on 127.0.0.1 and 127.0.0.3 share a port; 127.0.0.2 has none,
    // so connections there are refused.
    void SetUp() override {
        const auto first = asio::ip::make_address_v4("127.0.0.1");
        openPort_.open(asio::ip::tcp::v4());
        // Port 0 lets the system pick a free port. The second listener then reuses it, so both
        // addresses answer on one port.
        openPort_.bind({first, 0});
        openPort_.listen();
        port_ = openPort_.local_endpoint().port();
        asio::error_code ec;
        otherMacPort_.open(asio::ip::tcp::v4(), ec);
        if (!ec) otherMacPort_.bind({asio::ip::make_address_v4("127.0.0.3"), port_}, ec);
        if (!ec) otherMacPort_.listen(asio::socket_base::max_listen_connections, ec);
        ASSERT_FALSE(ec) << "127.0.0.3:" << port_ << ": " << ec.message();
    }

    // Declared before the acceptors, which are built from it, since members are initialized in
    // declaration order.
    asio::io_context io_;
    asio::ip::tcp::acceptor openPort_{io_};
    asio::ip::tcp::acceptor otherMacPort_{io_};
    uint16_t port_ = 0;
};

TEST_P(NetworkScanTest, EventsAndEntries) {
    const ScanCase& c = GetParam();
    std::vector<std::string> events;
    ScanCallbacks callbacks;
    // Each callback appends one line in the same text form as the expected events, so the whole
    // sequence is compared at once.
    callbacks.log = [&](const std::string& line) { events.push_back("log " + line); };
    callbacks.message = [&](const std::string& title, const std::string& text, MessageKind kind) {
        events.push_back(std::string("message ") + (kind == MessageKind::Information ? "Information " : "Warning ") +
                         title + "|" + text);
    };
    callbacks.addTargets = [&](const std::vector<std::string>& entries) {
        std::string joined;
        for (const auto& e : entries) joined += (joined.empty() ? "" : ",") + e;
        events.push_back("targets " + joined);
    };
    callbacks.button = [&](ScanButtonState state) {
        events.push_back(state == ScanButtonState::Scanning ? "button Scanning" : "button Restored");
    };

    ScanSettings settings;
    settings.arpSettle = std::chrono::milliseconds(0);
    settings.tcpTimeout = std::chrono::milliseconds(5000);  // generous: loopback answers at once
    // The confirmations connect to the listeners' port, yet the expected log lines still name
    // 8200.
    settings.devicePort = port_;
    // An Error built from the case's text means failure; a default Error means the trigger
    // succeeded.
    settings.triggerDiscovery = [&] { return c.triggerError ? Error(*c.triggerError) : Error(); };
    settings.readTable = [&]() -> Result<ArpTable> {
        if (c.tableError) return Error(*c.tableError);
        return c.table;
    };

    const auto result = runNetworkScan(callbacks, settings);

    std::vector<std::string> expectedEvents;
    for (const auto& e : c.expectedEvents) expectedEvents.push_back(withPort(e, port_));
    EXPECT_EQ(events, expectedEvents);
    // A table failure makes the whole scan fail, with the read error behind a fixed prefix.
    if (c.tableError) {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message(), "Ошибка чтения ARP таблицы: " + *c.tableError);
        return;
    }
    ASSERT_TRUE(result.ok()) << result.error().message();
    std::vector<std::string> expectedEntries;
    for (const auto& e : c.expectedEntries) expectedEntries.push_back(withPort(e, port_));
    EXPECT_EQ(result.value(), expectedEntries);
}

// The case name doubles as the test's suffix, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Paths, NetworkScanTest, testing::ValuesIn(kCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace ts::app
