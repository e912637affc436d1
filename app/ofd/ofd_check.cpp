// The OFD road check: reads what every step needs from the register, then
// judges the steps in the road's order (ofd_check_steps.cpp, ofd_check_remote.cpp).
#include "app/ofd/ofd_check.h"

#include <algorithm>

#include "app/ofd/ofd_check_steps.h"
#include "app/service/service_clock.h"

namespace ts::app {

using Level = RoadLevel;
using std::chrono::sys_days;

std::string roadLevelText(RoadLevel level) {
    switch (level) {
        case Level::Ok: return "норма";
        case Level::Warning: return "внимание";
        case Level::Fault: return "сбой";
    }
    // Only a value outside the enumeration gets here, and it gives an empty text.
    return {};
}

std::string roadLevelName(RoadLevel level) {
    switch (level) {
        case Level::Ok: return "ok";
        case Level::Warning: return "warning";
        case Level::Fault: return "fault";
    }
    return {};
}

const RoadRow* OfdCheckReport::breakdown() const {
    // The first Fault in row order is the breakdown, which is the fault nearest to the register;
    // later faults are only listed. The pointer points into rows, so it lasts only while rows is
    // left unchanged.
    const auto it = std::find_if(rows.begin(), rows.end(), [](const RoadRow& r) { return r.level == Level::Fault; });
    return it == rows.end() ? nullptr : &*it;
}

std::string OfdCheckReport::verdict() const {
    const RoadRow* broken = breakdown();
    return broken == nullptr ? kRoadClearVerdict : broken->text;
}

RoadLevel OfdCheckReport::worst() const {
    Level worst = Level::Ok;
    // This relies on the enumerators' order, Ok < Warning < Fault.
    for (const RoadRow& r : rows) worst = std::max(worst, r.level);
    return worst;
}

std::string OfdCheckReport::ticketText() const {
    std::string text = "Проверка связи с ОФД: " + verdict() + "\n";
    for (const RoadRow& r : rows) {
        // Each line reads "[level] what: figure — text".
        text += "[" + roadLevelText(r.level) + "] " + r.what + ": " + r.figure + " — " + r.text + "\n";
    }
    return text;
}

OfdCheckReport unreachableRoad(const Error& error) {
    OfdCheckReport report;
    // The error text serves as the figure and also as part of the advice.
    report.rows.push_back(road::row(RoadStep::Register, error.message(), Level::Fault,
                              "ККТ не отвечает: " + error.message() + ". Проверьте питание, кабель или адрес подключения."));
    return report;
}

OfdCheckReport checkOfdRoad(driver::Driver& device, const OfdCheckOptions& options) {
    OfdCheckReport report;
    const auto version = device.GetVersion();
    // Only a failed version read ends the check early; a failure of any later query goes into its
    // step's row.
    if (!version.ok()) return unreachableRoad(version.error());
    const auto fn = device.GetFnStatus();
    const auto exchange = device.GetOfdExchangeStatus();
    const auto settings = device.GetOfdSettings();
    // LAN settings are read only in the built-in client mode. Otherwise lanRow returns before
    // looking at them, so a default value is passed.
    const bool builtIn = settings.ok() && settings.value().Client == road::kClientBuiltIn;
    const Result<driver::LanSettings> lan =
        builtIn ? device.GetLanSettings() : Result<driver::LanSettings>(driver::LanSettings{});
    const auto registration = device.GetRegistrationData();
    const auto oism = device.GetOismSettings();
    const auto clock = device.GetDateTime();
    const settings::WallTime now = options.clock ? options.clock() : pcWallTime();
    // The register and unsent steps count their days from this day.
    const sys_days today = std::chrono::floor<std::chrono::days>(now);

    std::unique_ptr<HostResolver> ownResolver;
    HostResolver* resolver = options.resolver;
    // With no resolver given, the system one is created here and held by ownResolver until the
    // check returns.
    if (resolver == nullptr) {
        ownResolver = systemResolver();
        resolver = ownResolver.get();
    }
    // A failed exchange read counts as nothing waiting, for the settings step.
    const int64_t unsent = exchange.ok() ? exchange.value().Count : 0;
    report.rows.push_back(road::registerRow(fn, today));
    report.rows.push_back(road::unsentRow(exchange, fn, today));
    // settingsRow sets relay when the external client mode holds waiting documents.
    bool relay = false;
    report.rows.push_back(road::settingsRow(settings, unsent, relay));
    report.rows.push_back(road::lanRow(settings, lan));
    report.rows.push_back(road::ofdRow(settings, fn, options, *resolver));
    report.rows.push_back(road::oismRow(registration, oism, options, *resolver));
    report.rows.push_back(road::clockRow(clock, now));
    const RoadRow* broken = report.breakdown();
    // This is set only when that settings fault is also the first fault; for example, an FN fault
    // at step 1 comes first and leaves it false.
    report.waitsForRelay = relay && broken != nullptr && broken->step == RoadStep::OfdSettings;
    return report;
}

}  // namespace ts::app
