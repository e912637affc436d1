// Queries: identity, clock, settings groups, headers, registration, and the
// FN, shift and OFD exchange states.
#include "common/format.h"
#include "sim/fiscal_documents.h"
#include "sim/register_core.h"

namespace ts::sim {
namespace {

// Uppercase hex with no padding or prefix: phase 3 gives "3", flags 0x1F give "1F".
std::string hexText(unsigned value) { return ts::format("%X", value); }

std::string getModel(Device& d, const Command&) { return Answer().attr("DEV", d.state.identity.model).str(); }

std::string getVersion(Device& d, const Command&) {
    const Identity& id = d.state.identity;
    return Answer().attr("VER", id.firmware).attr("SERIAL", id.serial).attr("MAC", id.mac).str();
}

// Read through Device::now, so while the clock is stopped, as for a rehearsed late command, the
// answer shows the stopped time.
std::string getDateTime(Device& d, const Command&) {
    const int64_t now = d.now();
    return Answer().attr("DATE", deviceDate(now)).attr("TIME", deviceTime(now)).str();
}

}  // namespace

// Error 99 for an unknown group; otherwise one attribute per name the group defines, in the
// group's order, each with its current setting.
std::string answerSettingsGroup(Device& d, const std::string& key) {
    const SettingsGroup* group = findSettingsGroup(key);
    if (!group) return errorAnswer(99);
    Answer a;
    for (const SettingAttribute& attr : group->attributes) a.attr(attr.name, d.setting(key, attr.name));
    return a.str();
}

namespace {

// The group is the first attribute's name, OFD for GET OFD='?'; queryRoutes decides which names
// reach here.
std::string getSettingsGroup(Device& d, const Command& c) { return answerSettingsGroup(d, c.key()); }

std::string getHeader(Device& d, const Command& c) {
    const auto n = parseInteger(c.keyValue());
    // HEADER counts from 1 to kHeaderCount, while the stored headers are indexed from 0:
    // HEADER='2' answers headers[1].
    if (!n || *n < 1 || *n > kHeaderCount) return errorAnswer(200, "HEADER");
    Answer a;
    a.attr("HEADER", *n);
    const auto& lines = d.state.headers[static_cast<size_t>(*n - 1)];
    for (size_t i = 0; i < lines.size(); ++i) {
        // Each line becomes a child L0, L1, ... carrying its FORM and its text.
        a.inner(Answer("L" + std::to_string(i)).attr("FORM", lines[i].form).text(lines[i].text).str());
    }
    return a.str();
}

std::string getRegistration(Device& d, const Command&) {
    Answer a;
    // Answers what reg() stored: the attributes, then the remaining elements as child text
    // elements.
    for (const auto& [name, value] : d.state.registration.attributes) a.attr(name, value);
    for (const auto& [name, value] : d.state.registration.elements) a.inner(textElement(name, value));
    return a.str();
}

// The first unsent document: its number and when it was made.
struct FirstUnsent {
    // Zero count and first number, with empty date and time, when nothing is waiting.
    int64_t count = 0, first = 0;
    std::string date, time;
};

FirstUnsent firstUnsent(const RegisterState& s) {
    FirstUnsent f;
    f.count = static_cast<int64_t>(s.unsent.size());
    if (s.unsent.empty()) return f;
    f.first = s.unsent.front();
    // A queued number missing from the archive still gives count and first, with empty date and
    // time.
    if (const ArchiveDocument* doc = findDocument(s, f.first)) {
        f.date = deviceDate(doc->wallTime);
        f.time = deviceShortTime(doc->wallTime);
    }
    return f;
}

// Shared by the shift status, where it fills the OFD child, and by GET INFO='O'.
Answer& withUnsent(Answer& a, const FirstUnsent& f) {
    return a.attr("COUNT", f.count).attr("FIRST", f.first).attr("DATE", f.date).attr("TIME", f.time);
}

std::string getShiftStatus(Device& d, const Command&) {
    const ShiftState& sh = d.state.shift;
    Answer ofd("OFD");
    withUnsent(ofd, firstUnsent(d.state));
    Answer a;
    // KeyValid is a fixed 30, not taken from the state.
    a.attr("SHIFT", sh.number)
        .attr("STATE", sh.open ? "1" : "0")
        .attr("COUNT", sh.receipts)
        .attr("FD", d.state.fn.lastFd)
        .attr("KeyValid", 30);
    // When the open shift began, by the register's clock; a closed shift says nothing.
    if (sh.open) a.attr("DATE", deviceDate(sh.openedAt)).attr("TIME", deviceTime(sh.openedAt));
    return a.inner(ofd.str()).str();
}

std::string getShiftTotals(Device& d, const Command&) {
    const ShiftState& sh = d.state.shift;
    return Answer()
        .attr("SHIFT", sh.number)
        .inner(Answer("INCOME").attr("COUNT", sh.incomeCount).attr("TOTAL", formatKopecks(sh.incomeKopecks)).str())
        .inner(Answer("PAYOUT").attr("COUNT", sh.payoutCount).attr("TOTAL", formatKopecks(sh.payoutKopecks)).str())
        .inner(Answer("CASH").attr("TOTAL", formatKopecks(sh.cashKopecks)).str())
        .str();
}

std::string getFnStatus(Device& d, const Command&) {
    const FnState& fn = d.state.fn;
    Answer a;
    a.attr("FN", fn.serial)
        .attr("FFD", fn.ffd)
        .attr("PHASE", hexText(static_cast<unsigned>(fn.phase)))
        .attr("VALID", fn.valid);
    // LAST is left out while omitLastNumber is set; omitLastDocumentNumber arms this for commands
    // starting with <GET INFO='F'.
    if (!d.omitLastNumber) a.attr("LAST", fn.lastFd);
    return a.attr("FLAG", hexText(fn.flags))
        .attr("EDITION", fn.edition)
        .attr("POWER", d.setting("POWER", "POWER"))
        .str();
}

std::string getOfdExchange(Device& d, const Command&) {
    Answer a;
    return withUnsent(a, firstUnsent(d.state)).str();
}

// A fixed answer of zeros, since no marking state is kept.
std::string getMarking(Device&, const Command&) {
    return Answer()
        .attr("MARK", 0)
        .attr("KEEP", 0)
        .attr("FLAG", "0")
        .attr("NOTICE", 0)
        .attr("HOLDS", 0)
        .attr("PENDING", 0)
        .attr("WARNING", 0)
        .str();
}

}  // namespace

const std::vector<Route>& queryRoutes() {
    // None of these changes state; most need the value "?", HEADER takes any value, and GET INFO
    // picks its answer by value.
    static const std::vector<Route> routes = {
        {"GET", "DEV", "?", getModel, false},
        {"GET", "VER", "?", getVersion, false},
        {"GET", "DATE", "?", getDateTime, false},
        {"GET", "HEADER", nullptr, getHeader, false},
        {"GET", "REG", "?", getRegistration, false},
        {"GET", "INFO", "0", getShiftStatus, false},
        {"GET", "INFO", "1", getShiftTotals, false},
        {"GET", "INFO", "F", getFnStatus, false},
        {"GET", "INFO", "O", getOfdExchange, false},
        {"GET", "INFO", "M", getMarking, false},
        {"GET", "OFD", "?", getSettingsGroup, false},
        {"GET", "OISM", "?", getSettingsGroup, false},
        {"GET", "OKP", "?", getSettingsGroup, false},
        {"GET", "LAN", "?", getSettingsGroup, false},
        {"GET", "PRINTER", "?", getSettingsGroup, false},
        {"GET", "CD", "?", getSettingsGroup, false},
        {"GET", "COM", "?", getSettingsGroup, false},
        {"GET", "TIMEZONE", "?", getSettingsGroup, false},
        {"GET", "CASHIER", "?", getSettingsGroup, false},
        {"GET", "POWER", "?", getSettingsGroup, false},
        {"GET", "TAX", "?", getSettingsGroup, false},
    };
    return routes;
}

}  // namespace ts::sim
