#include "sim/register_fleet.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "common/system_error_text.h"
#include "common/text.h"

namespace ts::sim {
namespace {

// Tries for a free run of ports before giving up.
constexpr int kPortRunAttempts = 64;
// Runs start no lower than this: the well-known services live below.
constexpr int kLowestRunPort = 10000;

// Where the system's own ports for outgoing connections begin. A closed
// client connection keeps its port for a minute and a listener cannot take
// it meanwhile, so after a few thousand connections a long run of free ports
// is only found below this range.
int clientPortsStart() {
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    int low = 32768;
    range >> low;
    return low;
}

// "00-22-00-4A-1B-2C" with its last three bytes counted on by `by`.
std::string countedMac(const std::string& mac, int by) {
    unsigned b[6];
    if (std::sscanf(mac.c_str(), "%2X-%2X-%2X-%2X-%2X-%2X", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6) return mac;
    const unsigned low = ((b[3] << 16) | (b[4] << 8) | b[5]) + static_cast<unsigned>(by);
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02X-%02X-%02X-%02X-%02X-%02X", b[0], b[1], b[2], (low >> 16) & 0xFF,
                  (low >> 8) & 0xFF, low & 0xFF);
    return buf;
}

}  // namespace

std::string countedSerial(const std::string& serial, int by) {
    const auto value = decimalValue<uint64_t>(serial);
    if (!value) return serial;
    std::string counted = std::to_string(*value + static_cast<uint64_t>(by));
    if (counted.size() < serial.size()) counted.insert(0, serial.size() - counted.size(), '0');
    return counted;
}

RegisterFleet::RegisterFleet(int count, const RegisterOptions& first, const std::string& stateDir)
    : stateDir_(stateDir) {
    const std::string firstFn = first.fnSerial.empty() ? FnState{}.serial : first.fnSerial;
    for (int i = 0; i < count; ++i) {
        RegisterOptions o = first;
        o.identity.serial = countedSerial(first.identity.serial, i);
        o.identity.mac = countedMac(first.identity.mac, i);
        o.fnSerial = countedSerial(firstFn, i);
        if (!stateDir.empty()) o.statePath = (std::filesystem::path(stateDir) / (o.identity.serial + ".json")).string();
        members_.push_back(std::make_unique<Member>(std::move(o)));
    }
}

RegisterFleet::~RegisterFleet() { stop(); }

Error RegisterFleet::restore() {
    if (!stateDir_.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(stateDir_, ec);
        if (ec) return Error("папка состояний " + stateDir_ + ": " + systemErrorText(ec));
    }
    for (auto& m : members_) {
        if (Error err = m->reg.restore()) return err;
    }
    return {};
}

Error RegisterFleet::start(const std::string& host, int firstPort) {
    if (firstPort != 0 || members_.size() <= 1) return startAt(host, firstPort);
    const int count = static_cast<int>(members_.size());
    const int highestStart = clientPortsStart() - count;
    std::minstd_rand random(std::random_device{}());
    Error last;
    for (int attempt = 0; attempt < kPortRunAttempts; ++attempt) {
        // Below the client ports where there is room, else from a free port
        // the system picks; the rest of the run may be taken either way.
        const int start = highestStart > kLowestRunPort
                              ? kLowestRunPort + static_cast<int>(random() % static_cast<unsigned>(highestStart - kLowestRunPort))
                              : 0;
        last = startAt(host, start);
        if (!last) return {};
    }
    return Error("нет " + std::to_string(members_.size()) + " свободных портов подряд: " + last.message());
}

Error RegisterFleet::startAt(const std::string& host, int firstPort) {
    stop();
    int port = firstPort;
    for (auto& m : members_) {
        if (port > 65535) {
            stop();
            return Error("порты " + joinHostPort(host, firstPort) + " и следующие выходят за 65535");
        }
        m->server = std::make_unique<TcpServer>(m->reg, m->faults, loop_);
        if (Error err = m->server->start(host, port)) {
            stop();
            return err;
        }
        if (port == 0) firstPort = port = m->server->port();
        ++port;
    }
    return {};
}

void RegisterFleet::stop() {
    for (auto& m : members_) {
        if (m->server) m->server->stop();
        m->server.reset();
    }
}

int RegisterFleet::firstPort() const {
    return members_.empty() || !members_[0]->server ? 0 : members_[0]->server->port();
}

}  // namespace ts::sim
