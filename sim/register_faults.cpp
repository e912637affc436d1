// The register's own faults: commands carried out late, another cashier
// selling between the program's commands, an FN status without the last
// document's number.
#include "sim/fiscal_documents.h"
#include "sim/receipt_document.h"
#include "sim/register.h"
#include "sim/register_core.h"

namespace ts::sim {
namespace {

// The other cashier's sale: one loaf for 100.00, paid in cash.
constexpr const char* kOtherCashier = "Петрова А. В.";
constexpr int64_t kSaleKopecks = 10000;

OpenReceipt cashierSale(const RegisterState& s) {
    OpenReceipt r;
    r.type = 1;  // income
    // The first tax system the register was registered with.
    const auto systems = s.registration.attributes.find("T1062");
    if (systems != s.registration.attributes.end())
        r.taxSystem = parseInteger(systems->second.substr(0, 1)).value_or(0);
    r.items.push_back({"Хлеб", kSaleKopecks, "1", formatKopecks(kSaleKopecks), 1});
    r.paymentsKopecks[0] = kSaleKopecks;
    r.stage = OpenReceipt::Stage::Ended;
    return r;
}

}  // namespace

void SimRegister::carryOutLate(const std::string& prefix, std::chrono::milliseconds delay, int times) {
    std::lock_guard lock(mu_);
    lateCommands_.add(prefix, times, delay);
}

void SimRegister::carryOutLateNow() {
    std::lock_guard lock(mu_);
    runLateLocked(true);
}

void SimRegister::cashierBefore(const std::string& prefix, int times) {
    std::lock_guard lock(mu_);
    cashiers_.add(prefix, times, true);
}

bool SimRegister::makeCashierReceipt() {
    std::lock_guard lock(mu_);
    runLateLocked();
    return cashierReceiptLocked();
}

void SimRegister::omitLastDocumentNumber(int times) {
    std::lock_guard lock(mu_);
    hiddenLastNumbers_.add("<GET INFO='F'", times, true);
}

bool SimRegister::cashierReceiptLocked() {
    Device& d = *device_;
    if (!d.state.shift.open || d.state.fn.phase != kPhaseFiscal || d.session.receipt) return false;
    const OpenReceipt sale = cashierSale(d.state);
    // Printed at once for its buyer; what the program's next PRINT prints stays its own.
    const std::vector<std::string> programsPrint = d.session.pendingPrint;
    const ArchiveDocument& doc = issueDocument(d, kDocReceipt, receiptRows(sale, kOtherCashier, d.state.shift.number));
    d.paper.print(doc.paper);
    d.session.pendingPrint = programsPrint;
    countReceipt(d.state.shift, sale);
    saveLocked();
    return true;
}

// The answer comes from a rehearsal on a copy of the register, so nothing
// changes until the command is carried out for real. The copy costs as much
// as the register's archive, once per late command.
std::string SimRegister::answerLateLocked(const std::string& command, const Command& parsed, const Route& route,
                                          std::chrono::milliseconds delay) {
    const int64_t cameAt = device_->now();
    Device rehearsal = *device_;
    rehearsal.paper.setFile("");  // what it prints is printed when it is carried out
    rehearsal.stoppedClock = cameAt;
    std::string answer = route.handler(rehearsal, parsed);
    late_.push_back({command, std::chrono::steady_clock::now() + delay, cameAt});
    return answer;
}

void SimRegister::runLateLocked(bool all) const {
    const auto now = std::chrono::steady_clock::now();
    for (;;) {
        auto next = late_.end();
        for (auto it = late_.begin(); it != late_.end(); ++it) {
            if ((all || it->due <= now) && (next == late_.end() || it->due < next->due)) next = it;
        }
        if (next == late_.end()) return;
        const LateCommand late = std::move(*next);
        late_.erase(next);
        const std::optional<Command> parsed = Command::parse(late.command);
        const Route* route = parsed ? findRoute(*parsed) : nullptr;
        if (!route) continue;  // answered as unknown when it came: nothing to carry out
        const std::optional<int64_t> clock = device_->stoppedClock;
        device_->stoppedClock = late.deviceTime;
        const std::string answer = route->handler(*device_, *parsed);
        device_->stoppedClock = clock;
        if (route->changesState && !isErrorAnswer(answer)) saveLocked();
    }
}

}  // namespace ts::sim
