/*
 * Turns one --fault text into a FaultSpec and hands it to whichever of LinkFaults or SimRegister
 * carries that kind. The kKinds table is the single list of kinds. parseFaultSpec looks names up
 * in it and checks each value against the entry's bounds and whether it takes a prefix. applyFault
 * calls the entry's apply function, and faultKindsUsage and kindNames print the table. A FaultSpec
 * keeps a pointer into this namespace-scope table, which lives for the whole program.
 */
#include "sim/fault_spec.h"

#include <algorithm>
#include <chrono>

#include "common/text.h"

namespace ts::sim {

namespace {

// Upper bounds for the command line: error codes up to four digits, at most 1 MiB for cut, at most
// one day of delay in milliseconds (86,400,000), and at most a million times, which still fits
// FaultSpec's int.
constexpr int64_t kMaxErrorCode = 9999;
constexpr int64_t kMaxBytes = int64_t{1} << 20;
constexpr int64_t kMaxDelayMs = 24 * 60 * 60 * 1000;
constexpr int64_t kMaxTimes = 1000000;
// Where the usage text's descriptions begin.
constexpr size_t kUsageColumn = 30;

// Only No is filled; the other attributes stay empty, so errorAnswerText leaves them out and code
// 50 gives <ERROR No='50'/>.
ErrorAnswer errorNo(int64_t code) { return ErrorAnswer{std::to_string(code), "", "", ""}; }

// This order is the order of the usage text and of the list in the unknown-kind error. The first
// five kinds go to LinkFaults and the last three to SimRegister. no-last is the only entry with
// prefixed false, and its apply ignores f.prefix.
const FaultKind kKinds[] = {
    {"refuse", "NO", 0, kMaxErrorCode, true, "не выполнять команду, ответить ошибкой NO",
     [](LinkFaults& l, SimRegister&, const FaultSpec& f) { l.refuseCommands(f.prefix, errorNo(f.value), f.times); }},
    {"silence", nullptr, 0, 0, true, "не выполнять команду и не отвечать",
     [](LinkFaults& l, SimRegister&, const FaultSpec& f) { l.silenceCommands(f.prefix, f.times); }},
    {"lose", nullptr, 0, 0, true, "выполнить команду, ответ потерять",
     [](LinkFaults& l, SimRegister&, const FaultSpec& f) { l.loseAnswers(f.prefix, f.times); }},
    {"cut", "BYTES", 0, kMaxBytes, true, "выполнить команду, оборвать ответ после BYTES байт",
     [](LinkFaults& l, SimRegister&, const FaultSpec& f) {
         // The cast cannot lose anything, since parseFaultSpec has already held the value to
         // 0..kMaxBytes.
         l.cutAnswers(f.prefix, static_cast<std::size_t>(f.value), f.times);
     }},
    {"error-after", "NO", 0, kMaxErrorCode, true, "выполнить команду, затем ответить ошибкой NO",
     [](LinkFaults& l, SimRegister&, const FaultSpec& f) { l.failAfterRunning(f.prefix, errorNo(f.value), f.times); }},
    {"late", "MS", 0, kMaxDelayMs, true, "ответить сразу, выполнить через MS мс (до того — прежнее состояние)",
     [](LinkFaults&, SimRegister& r, const FaultSpec& f) {
         r.carryOutLate(f.prefix, std::chrono::milliseconds(f.value), f.times);
     }},
    {"cashier", nullptr, 0, 0, true, "перед командой другой кассир пробивает чек (при открытой смене)",
     [](LinkFaults&, SimRegister& r, const FaultSpec& f) { r.cashierBefore(f.prefix, f.times); }},
    {"no-last", nullptr, 0, 0, false, "состояние ФН (<GET INFO='F'/>) без номера последнего документа",
     [](LinkFaults&, SimRegister& r, const FaultSpec& f) { r.omitLastDocumentNumber(f.times); }},
};

std::string kindNames() {
    std::string names;
    // Joined with ", ", e.g. "refuse, silence, lose, ...", for the unknown-kind error.
    for (const FaultKind& k : kKinds) names += (names.empty() ? "" : ", ") + std::string(k.name);
    return names;
}

const FaultKind* findKind(const std::string& name) {
    for (const FaultKind& k : kKinds) {
        if (name == k.name) return &k;
    }
    return nullptr;
}

}  // namespace

// Cuts the text in three steps: the prefix at the first '@', then the count at the first '*' of
// what is left, then the value at the first ':'. Because '@' is cut first, the prefix may hold
// '@', '*' or ':' while the head never does. Trace: "error-after:50*1@<REG" gives prefix "<REG"
// and head "error-after:50*1", then times 1 and head "error-after:50", then name "error-after" and
// value 50.
Result<FaultSpec> parseFaultSpec(const std::string& text) {
    const std::string bad = "--fault \"" + text + "\": ";
    FaultSpec fault;
    const size_t at = text.find('@');
    std::string head = text.substr(0, at);
    if (at != std::string::npos) {
        fault.prefix = text.substr(at + 1);
        // A bare trailing '@' is refused rather than read as an empty prefix, which would meet
        // every command.
        if (fault.prefix.empty()) return Error(bad + "после @ нужно начало команды");
    }
    const size_t star = head.find('*');
    if (star != std::string::npos) {
        const auto times = decimalValue<int64_t>(head.substr(star + 1));
        // A count of 0 or a negative count is refused; kEveryTime comes only from leaving *TIMES
        // out.
        if (!times || *times < 1 || *times > kMaxTimes) {
            return Error(bad + "после * ожидается число раз от 1 до " + std::to_string(kMaxTimes));
        }
        fault.times = static_cast<int>(*times);
        head.resize(star);
    }
    const size_t colon = head.find(':');
    const std::string name = head.substr(0, colon);
    fault.kind = findKind(name);
    if (!fault.kind) return Error(bad + "неизвестный вид сбоя \"" + name + "\" (есть: " + kindNames() + ")");
    const FaultKind& kind = *fault.kind;
    // A kind without a value rejects any ':', even one with nothing after it, as in "lose:".
    if (!kind.valueName && colon != std::string::npos) return Error(bad + name + " — без значения");
    if (kind.valueName) {
        // A missing ':' and a value that is not a number end in the same range error, so "refuse"
        // alone is refused.
        const auto value = colon == std::string::npos ? std::nullopt : decimalValue<int64_t>(head.substr(colon + 1));
        if (!value || *value < kind.lowest || *value > kind.highest) {
            return Error(bad + name + ":" + kind.valueName + " — ожидается число от " + std::to_string(kind.lowest) +
                         " до " + std::to_string(kind.highest));
        }
        fault.value = *value;
    }
    // Checked last, so a kind that has both a bad value and an unwanted @ reports the value.
    if (!kind.prefixed && at != std::string::npos) return Error(bad + name + " — без @ПРЕФИКС");
    return fault;
}

// Needs fault.kind set, which every spec returned by parseFaultSpec has.
void applyFault(const FaultSpec& fault, LinkFaults& link, SimRegister& reg) { fault.kind->apply(link, reg, fault); }

std::string faultKindsUsage() {
    std::string usage;
    for (const FaultKind& k : kKinds) {
        std::string left = std::string("    ") + k.name + (k.valueName ? std::string(":") + k.valueName : "");
        // Pads the left part to kUsageColumn so the descriptions line up. A left part already that
        // long still gets one space. E.g. "    error-after:NO" (18 characters) grows to 30.
        left.resize(std::max<size_t>(left.size() + 1, kUsageColumn), ' ');
        usage += left + k.usage + "\n";
    }
    return usage;
}

}  // namespace ts::sim
