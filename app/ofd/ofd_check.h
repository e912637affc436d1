// The OFD road check: why documents do not leave. It walks the road a
// document takes — the register and its FN, the documents waiting, the
// register's OFD settings, its network settings, the OFD seen from this
// computer, the marking server, the clock — and says where the road breaks
// and what to do. It only reads: nothing is ever written to the register.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/health/health.h"
#include "common/error.h"
#include "driver/driver.h"

namespace ts::app {

enum class RoadLevel { Ok = 0, Warning = 1, Fault = 2 };

// "норма", "внимание", "сбой": the words the table and the window show.
std::string roadLevelText(RoadLevel level);
// "ok", "warning", "fault": the names json carries.
std::string roadLevelName(RoadLevel level);

// The links of the road, in the order a document meets them.
enum class RoadStep { Register, Unsent, OfdSettings, Lan, Ofd, Oism, Clock };

// "register", "unsent", "ofd-settings", "lan", "ofd", "oism", "clock".
std::string roadStepName(RoadStep step);

struct RoadRow {
    RoadStep step = RoadStep::Register;
    std::string what;    // what is checked, in Russian: "ККТ и ФН"
    std::string figure;  // what was seen: "фаза 0x3, 410 дн.", "127.0.0.1:7777"
    RoadLevel level = RoadLevel::Ok;
    std::string text;    // the cause and the next step, one or two Russian sentences
};

inline constexpr const char* kRoadClearVerdict = "документы уходят";

struct OfdCheckReport {
    std::vector<RoadRow> rows;  // one per step, in the road's order
    // The verdict is that documents wait in the FN for a program to relay
    // them (the external client mode): sending them from here is the cure.
    bool waitsForRelay = false;

    // The first fault on the road; null when there is none.
    const RoadRow* breakdown() const;
    // "документы уходят", or the first fault's sentence.
    std::string verdict() const;
    RoadLevel worst() const;
    // The rows as text for a support ticket: the verdict, then a line per step.
    std::string ticketText() const;
};

// Turns a host name into an address to connect to. Behind an interface so
// that tests give addresses only and never resolve a name.
class HostResolver {
public:
    virtual ~HostResolver() = default;
    // The first IPv4 or IPv6 address of `host`, as text.
    virtual Result<std::string> resolve(const std::string& host) = 0;
};

// The system's resolver (getaddrinfo).
std::unique_ptr<HostResolver> systemResolver();

struct OfdCheckOptions {
    // A TCP connection to the OFD or the marking server must open within this.
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(5)};
    // The OFD must answer the ping within this once connected.
    std::chrono::milliseconds answerTimeout{std::chrono::seconds(10)};
    // This computer's wall-clock time; pcWallTime when empty.
    WallClock clock;
    // Resolves the names of the OFD and the marking server; the system's when
    // null. Not owned.
    HostResolver* resolver = nullptr;
};

// The documents wait this many days at most: then the FN blocks the register.
inline constexpr int64_t kOfdBlockDays = 30;
// The register's clock further from this computer's than this: a warning.
inline constexpr std::chrono::seconds kRoadClockLimit = std::chrono::minutes(5);

// Walks every step, in order. When the register does not answer at all, the
// report holds that one row.
OfdCheckReport checkOfdRoad(driver::Driver& device, const OfdCheckOptions& options = {});

// The report of a register that could not be reached at all.
OfdCheckReport unreachableRoad(const Error& error);

}  // namespace ts::app
