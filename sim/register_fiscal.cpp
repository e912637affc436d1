// Registration, re-registration, closing the fiscal archive, the MGM reset,
// and reading documents out of the archive.
#include <algorithm>
#include <cstdio>

#include "driver/rnm.h"
#include "common/format.h"
#include "common/text.h"
#include "driver/text_encoding.h"
#include "sim/fiscal_documents.h"

namespace ts::sim {
namespace {

// Mode flags of a registration and their bits in the MODE and ExtMODE masks.
struct ModeFlag {
    // Name of the registration attribute whose value "1" sets this flag; any other value leaves
    // the bit clear.
    const char* attribute;
    // True when the bit belongs to the ExtMODE mask rather than MODE.
    bool extended;
    int bit;
};

// Eight flags per mask on bits 0 to 7, so each mask fits in one byte: T1001="1" with T1193="1"
// gives MODE 4 and ExtMODE 2.
constexpr ModeFlag kModeFlags[] = {
    {"T1056", false, 0}, {"T1002", false, 1}, {"T1001", false, 2}, {"T1109", false, 3},
    {"T1110", false, 4}, {"T1108", false, 5}, {"DINE", false, 6},  {"OPT", false, 7},
    {"T1207", true, 0},  {"T1193", true, 1},  {"T1126", true, 2},  {"T1221", true, 3},
    {"MARK", true, 4},   {"PAWN", true, 5},   {"INS", true, 6},    {"VEND", true, 7},
};

// Attributes that carry values rather than flags; reg() refuses with error 96 any attribute found
// neither here nor in kModeFlags.
constexpr const char* kValueAttributes[] = {"BASE", "T1062", "T1062_Base", "T1209", "T1036"};
// The only child elements reg() accepts; any other child is refused with error 96 naming it.
constexpr const char* kElements[] = {"T1048", "T1009", "T1187", "T1046", "T1017",
                                     "T1018", "T1037", "T1060", "T1117", "T1036"};
// Elements the register answers as attributes of GET REG.
constexpr const char* kElementsAnsweredAsAttributes[] = {"T1017", "T1018", "T1037"};

// Exact, case-sensitive linear search through a list of C strings.
template <class List>
bool listed(const List& list, const std::string& name) {
    for (const char* n : list) {
        if (name == n) return true;
    }
    return false;
}

bool isModeFlag(const std::string& name) {
    for (const ModeFlag& f : kModeFlags) {
        if (name == f.attribute) return true;
    }
    return false;
}

// An empty text is not all digits, so an absent INN or RNM fails every check that uses this.
bool allDigits(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// "1,4" → {1, 4}; empty on anything that is not a list of positive numbers.
std::optional<std::vector<int64_t>> parseCodes(const std::string& text, int64_t min, int64_t max) {
    std::vector<int64_t> codes;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        // Each comma-separated piece is parsed and held to [min, max] before the next, and one bad
        // piece rejects the whole list: with 1 to 99, "1,4" gives {1, 4} and "1,x" gives nothing.
        const auto code = parseInteger(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!code || *code < min || *code > max) return std::nullopt;
        codes.push_back(*code);
        if (comma == std::string::npos) return codes;
        start = comma + 1;
    }
}

// The six check digits of an RNM are a CRC of its order number, the user's
// INN and the register's factory number: a number made for another register
// or another user is refused.
bool rnmFits(const std::string& rnm, const std::string& inn, const std::string& serial) {
    // The first ten digits go back into calculateRNM with this INN and serial, and the result must
    // equal the whole sixteen-digit text.
    return rnm.size() == 16 && allDigits(rnm) && driver::calculateRNM(rnm.substr(0, 10), inn, serial) == rnm;
}

std::string nextFnSerial(const std::string& serial) {
    // A serial that is no decimal number counts on from 0, giving "0000000000000001".
    const uint64_t n = decimalValue<uint64_t>(serial).value_or(0);
    char buf[24];
    // One more than the old serial, zero-padded to sixteen digits: "0000000000000041" becomes
    // "0000000000000042".
    std::snprintf(buf, sizeof buf, "%016llu", static_cast<unsigned long long>(n + 1));
    return buf;
}

// Checks run in a fixed order, so an unknown attribute or element is reported before a missing
// BASE, and BASE before an open shift or a bad T1062; the state changes only after every refusal
// is ruled out, starting with the new FN that reason 1 fits.
std::string reg(Device& d, const Command& c) {
    RegisterState& s = d.state;
    std::map<std::string, std::string> attrs, elements;
    for (const auto& [name, value] : c.attributes()) {
        if (!isModeFlag(name) && !listed(kValueAttributes, name)) return errorAnswer(96, name);
        attrs[name] = value;
    }
    for (const pugi::xml_node& child : c.children()) {
        if (!listed(kElements, child.name())) return errorAnswer(96, child.name());
        elements[child.name()] = child.text().get();
    }
    if (!attrs.count("BASE")) return errorAnswer(97, "BASE");
    // BASE="0" is a first registration; any other value is a list of re-registration reasons from
    // 1 to 99, refused with 106 when it is not.
    const bool reregistration = attrs["BASE"] != "0";
    std::vector<int64_t> reasons;
    if (reregistration) {
        auto codes = parseCodes(attrs["BASE"], 1, 99);
        if (!codes) return errorAnswer(106);
        reasons = *codes;
    }
    if (s.shift.open) return errorAnswer(20);
    // A T1062 that was not sent is read as an empty text, and operator[] leaves that empty entry
    // in attrs, so it is stored with the registration; each tax system code must lie in 0 to 5.
    if (!parseCodes(attrs["T1062"], 0, 5)) return errorAnswer(107);

    // Copied before the record is replaced, so the INN and RNM of the earlier registration can be
    // carried over.
    const auto previous = s.registration.attributes;
    if (reregistration) {
        const bool replacesFn = std::find(reasons.begin(), reasons.end(), 1) != reasons.end();
        // Re-registration needs an earlier registration that recorded an RNM; error 10 otherwise,
        // as also when the FN is not fiscal and no new FN is fitted.
        if (previous.count("T1037") == 0) return errorAnswer(10);
        if (replacesFn) {
            // Reason 1 means a new FN has been put in: the simulator fits one.
            installFreshFn(d, nextFnSerial(s.fn.serial));
        } else if (s.fn.phase != kPhaseFiscal) {
            return errorAnswer(10);
        }
        // The user's INN and the device's number stay those of the registration.
        elements["T1018"] = previous.at("T1018");
        elements["T1037"] = previous.at("T1037");
    } else {
        // A first registration needs an FN in the ready phase, an INN of 10 or 12 digits (104) and
        // an RNM that fits this INN and this register's serial (103).
        if (s.fn.phase != kPhaseReady) return errorAnswer(10);
        const std::string& inn = elements["T1018"];
        if (!allDigits(inn) || (inn.size() != 10 && inn.size() != 12)) return errorAnswer(104);
        if (!rnmFits(elements["T1037"], inn, s.identity.serial)) return errorAnswer(103);
    }
    // An empty or absent FFD version takes the FN's own.
    if (attrs["T1209"].empty()) attrs["T1209"] = s.fn.ffd;

    uint32_t mode = 0, extMode = 0;
    for (const ModeFlag& f : kModeFlags) {
        // Only the exact value "1" sets a bit; "0", "true" or an empty value leave it clear.
        if (attrs.count(f.attribute) && attrs[f.attribute] == "1") (f.extended ? extMode : mode) |= 1u << f.bit;
    }

    // Each row gives a printed label (empty for none), the tag number and the value; BASE's
    // reasons get a label only on re-registration.
    const std::vector<DocumentRow> rows = {
        {"РН ККТ", "1037", elements["T1037"]},  {"ИНН", "1018", elements["T1018"]},
        {"", "1048", elements["T1048"]},        {"", "1009", elements["T1009"]},
        {"МЕСТО РАСЧЕТОВ", "1187", elements["T1187"]}, {"СНО", "1062", attrs["T1062"]},
        {"ОФД", "1046", elements["T1046"]},    {"ИНН ОФД", "1017", elements["T1017"]},
        {"ФФД", "1209", attrs["T1209"]},        {reregistration ? "ПРИЧИНЫ" : "", "1205", attrs["BASE"]},
        {"КАССИР", "1021", d.setting("CASHIER", "CASHIER")}, {"", "1038", std::to_string(s.shift.number)},
    };
    // The document is issued before the record is written because the record takes its number,
    // time and fiscal sign.
    const ArchiveDocument& doc = issueDocument(d, reregistration ? kDocReregistration : kDocRegistration, rows);

    Registration r;
    // The count goes on from the previous record, so the first registration is 1 and each later
    // one adds 1; the MGM reset replaces the record with a fresh one.
    r.count = s.registration.count + 1;
    r.attributes = attrs;
    // T1017, T1018 and T1037 move from elements to attributes, so GET REG answers them as
    // attributes and the rest as child elements.
    for (const char* name : kElementsAnsweredAsAttributes) {
        r.attributes[name] = elements[name];
        elements.erase(name);
    }
    r.elements = elements;
    r.attributes["DATE"] = deviceDate(doc.wallTime);
    r.attributes["TIME"] = deviceShortTime(doc.wallTime);
    r.attributes["REG"] = std::to_string(r.count);
    r.attributes["FD"] = std::to_string(doc.number);
    r.attributes["T1077"] = doc.fiscalSign;
    r.attributes["MODE"] = std::to_string(mode);
    r.attributes["ExtMODE"] = std::to_string(extMode);
    // The whole record is replaced, so an attribute sent at an earlier registration and left out
    // now is no longer answered.
    s.registration = std::move(r);
    // Whatever the FN's phase was, a registration that gets this far leaves it fiscal.
    s.fn.phase = kPhaseFiscal;
    return Answer().attr("FD", doc.number).attr("T1077", doc.fiscalSign).str();
}

std::string closeArchive(Device& d, const Command&) {
    RegisterState& s = d.state;
    // Closing needs a fiscal FN (402) and a closed shift (20); loadReceipt later turns the closed
    // phase into archived once the OFD has acknowledged the last unsent document.
    if (s.fn.phase != kPhaseFiscal) return errorAnswer(402);
    if (s.shift.open) return errorAnswer(20);
    const ArchiveDocument& doc = issueDocument(d, kDocArchiveClose, {{"РН ККТ", "1037", s.registration.attributes["T1037"]}});
    s.fn.phase = kPhaseClosed;
    return Answer().attr("FD", doc.number).attr("FP", doc.fiscalSign).str();
}

// The MGM reset returns the FN to the factory: unregistered, archive empty.
std::string resetMgm(Device& d, const Command&) {
    // No phase or shift check, so the reset works in any state; it keeps the FN's serial number,
    // and its route saves the state afterwards.
    installFreshFn(d, d.state.fn.serial);
    d.state.registration = Registration{};
    d.paper.print({paperCentered("СБРОС МГМ"), paperRow("ФН", d.state.fn.serial), paperRow("", paperStamp(d.now()))});
    return kOkAnswer;
}

std::string documentInfo(Device& d, const Command& c) {
    const std::string value = c.keyValue();
    // DOC='0' asks for the type of the last archived document, 0 when the archive is empty.
    if (value == "0") return Answer().attr("TYPE", d.state.archive.empty() ? 0 : d.state.archive.back().type).str();
    // Any other value must be "X:" and a number, as "X:12"; a number not in the archive gives
    // error 408.
    const auto number = value.rfind("X:", 0) == 0 ? parseInteger(value.substr(2)) : std::nullopt;
    if (!number) return errorAnswer(200, "DOC");
    const ArchiveDocument* doc = findDocument(d.state, *number);
    if (!doc) return errorAnswer(408);
    // The offset is answered in unpadded hex and the length in decimal bytes, matching what READ
    // takes as OFFSET and LENGTH.
    return Answer().attr("OFFSET", ts::format("%X", doc->offset)).attr("LENGTH", static_cast<int64_t>(archiveBytesOf(*doc).size())).str();
}

// Whether the block holds bytes of a document the tests marked as damaged.
bool blockOfDamaged(const Device& d, uint64_t offset, int64_t length) {
    // Damaged numbers that are not in the archive are skipped.
    for (int64_t number : d.damagedDocuments) {
        const ArchiveDocument* doc = findDocument(d.state, number);
        if (!doc) continue;
        const uint64_t end = doc->offset + archiveBytesOf(*doc).size();
        // Half-open ranges overlap: a document at 0x100 of 0x40 bytes and a read of 0x20 bytes at
        // 0x130 share 0x130 to 0x13F, so that block is damaged.
        if (offset < end && doc->offset < offset + static_cast<uint64_t>(length)) return true;
    }
    return false;
}

std::string readArchiveBlock(Device& d, const Command& c) {
    const std::string offsetText = c.attr("OFFSET").value_or("");
    const auto offset = hexValue(offsetText);
    if (!offset) return errorAnswer(200, "OFFSET");
    const auto length = parseInteger(c.attr("LENGTH").value_or(""));
    // LENGTH is decimal, 1 to 1024, while OFFSET is read as hex.
    if (!length || *length < 1 || *length > 1024) return errorAnswer(200, "LENGTH");
    auto bytes = readArchive(d.state, *offset, *length);
    // A range readArchive refuses is answered as error 408.
    if (!bytes.ok()) return errorAnswer(408);
    std::string hex = driver::toHexUpper(bytes.value());
    // Only the last hex character is spoiled, so the text's length still matches the LENGTH
    // answered.
    if (blockOfDamaged(d, *offset, *length)) hex.back() = 'G';  // not a hex digit
    return Answer().attr("LENGTH", *length).inner(hex).str();
}

}  // namespace

const std::vector<Route>& fiscalRoutes() {
    // Built on the first call; REG and both MAKE commands change state and are saved after a
    // successful answer, while GET DOC and READ only read.
    static const std::vector<Route> routes = {
        {"REG", nullptr, nullptr, reg, true},
        {"MAKE", "FISCAL", "CLOSE", closeArchive, true},
        {"MAKE", "FISCAL", "RESET", resetMgm, true},
        {"GET", "DOC", nullptr, documentInfo, false},
        {"READ", "OFFSET", nullptr, readArchiveBlock, false},
    };
    return routes;
}

}  // namespace ts::sim
