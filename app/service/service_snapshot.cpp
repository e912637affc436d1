/*
 * Moves settings between the service view model and settings snapshots in both directions.
 * fillViewFromRead fills the controls from a device read, touching only the records the read
 * returned. fillViewFromSnapshot fills them from a whole snapshot. viewModelToSnapshot builds the
 * snapshot the controls now describe, keeping read values wherever a server text does not split.
 * Cliche lines for the header on screen come from ClicheItems, while other headers are carried
 * over from the current snapshot.
 */
#include "app/service/service_snapshot.h"

#include "app/connection/host_port.h"
#include "app/service/service_clock.h"
#include "common/text.h"

namespace ts::app {
namespace {

int headerNumber(const std::string& header) { return static_cast<int>(integerValue(header)); }

void fillOfd(ServiceViewModel& m, const driver::OfdSettings& ofd) {
    m.OfdString = serverText(ofd.Addr, ofd.Port);
    m.OfdClient = ofd.Client;
    m.TimerFN = ofd.TimerFN;
    m.TimerOFD = ofd.TimerOFD;
}

void fillLan(ServiceViewModel& m, const driver::LanSettings& lan) {
    m.LanAddr = lan.Addr;
    m.LanPort = lan.Port;
    m.LanMask = lan.Mask;
    m.LanDns = lan.Dns;
    m.LanGw = lan.Gw;
}

void fillPrinter(ServiceViewModel& m, const driver::PrinterSettings& printer) {
    m.PrintModel = printer.Model;
    m.PrintBaud = std::to_string(printer.BaudRate);
    m.PrintPaper = std::to_string(printer.Paper);
    m.PrintFont = std::to_string(printer.Font);
}

void fillDrawer(ServiceViewModel& m, const driver::DrawerSettings& drawer) {
    m.DrawerPin = drawer.Pin;
    m.DrawerRise = drawer.Rise;
    m.DrawerFall = drawer.Fall;
}

// A missing header yields a static empty list, so the map is never inserted into and the reference
// stays valid.
const std::vector<driver::ClicheLineData>& linesOf(const settings::ClicheMap& headers, int header) {
    static const std::vector<driver::ClicheLineData> none;
    const auto it = headers.find(header);
    return it == headers.end() ? none : it->second;
}

}  // namespace

std::string serverText(const std::string& addr, int64_t port) { return port == 0 ? addr : joinHostPort(addr, port); }

settings::SettingsSnapshot viewModelToSnapshot(ServiceViewModel& m, const settings::SettingsSnapshot* current) {
    settings::SettingsSnapshot s;
    // A server text whose port is out of range keeps the values read, so it
    // never becomes a change that writes a wrapped or zero port.
    const auto split = [](const std::string& text, const std::string& addr, int64_t port) {
        auto parts = splitHostPort(text);
        return parts.ok() ? parts.value() : HostPort{addr, port};
    };
    // With no current snapshot, the fallback is the typed text itself with port 0.
    const HostPort ofd = split(m.OfdString, current ? current->Ofd.Addr : m.OfdString, current ? current->Ofd.Port : 0);
    s.Ofd = {ofd.host, ofd.port, m.OfdClient, m.TimerFN, m.TimerOFD};
    const HostPort oism =
        split(m.OismString, current ? current->Oism.Addr : m.OismString, current ? current->Oism.Port : 0);
    // The middle Oism field is always written empty.
    s.Oism = {oism.host, "", oism.port};
    s.Lan = {m.LanAddr, m.LanPort, m.LanMask, m.LanDns, m.LanGw};
    s.Timezone = integerValue(m.OptTimezone);
    // The last two printer fields are always 0.
    s.Printer = {m.PrintModel, integerValue(m.PrintBaud), integerValue(m.PrintPaper), integerValue(m.PrintFont), 0, 0};
    s.Drawer = {m.DrawerPin, m.DrawerRise, m.DrawerFall};
    s.Options = optionsFromView(m);
    // Other headers' pending lines are copied first, then the header on screen overwrites its own
    // entry.
    if (current) s.Cliches = current->Cliches;
    std::vector<driver::ClicheLineData> shown;
    for (ClicheItemWrapper& item : m.ClicheItems) {
        item.updateFormat();
        shown.push_back({item.Text(), item.Format()});
    }
    s.Cliches[headerNumber(m.SelectedClicheType)] = std::move(shown);
    return s;
}

void fillViewFromRead(ServiceViewModel& m, const DeviceSettings& read, const std::string& header,
                      settings::WallTime pcNow) {
    // A default DateTime leaves the shown device time as it was.
    if (read.Time != driver::DateTime{}) m.KktTimeStr = displayTimeOf(read.Time);
    // Each read resets the target to the PC's time.
    m.TargetTimeStr = settings::formatDisplayTime(pcNow);
    if (read.Ofd) fillOfd(m, *read.Ofd);
    if (read.Oism) m.OismString = serverText(read.Oism->Addr, read.Oism->Port);
    if (read.Lan) fillLan(m, *read.Lan);
    if (read.Printer) fillPrinter(m, *read.Printer);
    if (read.Drawer) fillDrawer(m, *read.Drawer);
    // Built even without a registration record, from an empty string.
    m.OptB9_SNO = baseTaxItems(read.Registration ? read.Registration->TaxSystems : "");
    m.OptTimezone = std::to_string(read.Timezone);
    if (read.Options) fillOptions(m, *read.Options);
    // Both fields are set to the same header, so a following switchClicheHeader sees no change.
    m.SelectedClicheType = header;
    m.LastSelectedType = header;
    fillClicheItems(m.ClicheItems, linesOf(read.Headers, headerNumber(header)));
}

void fillViewFromSnapshot(ServiceViewModel& m, const settings::SettingsSnapshot& s) {
    fillOfd(m, s.Ofd);
    m.OismString = serverText(s.Oism.Addr, s.Oism.Port);
    fillLan(m, s.Lan);
    m.OptTimezone = std::to_string(s.Timezone);
    fillPrinter(m, s.Printer);
    fillDrawer(m, s.Drawer);
    fillOptions(m, s.Options);
    // Shows the lines of the header already selected, not of a header taken from the snapshot.
    fillClicheItems(m.ClicheItems, linesOf(s.Cliches, headerNumber(m.SelectedClicheType)));
}

}  // namespace ts::app
