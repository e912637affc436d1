#include "sim/archive_generator.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "sim/fiscal_documents.h"
#include "sim/receipt_document.h"
#include "sim/register.h"

namespace ts::sim {
namespace {

constexpr int64_t kSecondsPerDay = 24 * 60 * 60;
constexpr int64_t kShiftStartsAt = 9 * 60 * 60;  // 09:00
constexpr int64_t kDayLength = 11 * 60 * 60;     // receipts spread over the working day
constexpr int64_t kUnsentLeft = 3;               // the OFD has not confirmed these yet

// A fixed pseudo-random sequence (splitmix64): the same archive on every
// computer and with every standard library.
class Sequence {
public:
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // From `low` to `high`, both included.
    int64_t between(int64_t low, int64_t high) {
        return low + static_cast<int64_t>(next() % static_cast<uint64_t>(high - low + 1));
    }

private:
    uint64_t state_ = 20250109;
};

struct Goods {
    const char* name;
    int64_t priceKopecks;
};

// The shop's cashiers take the days in turn.
constexpr const char* kCashiers[] = {"Иванова А. С.", "Петров К. М.", "Сидорова Е. В."};

constexpr Goods kGoods[] = {
    {"Хлеб «Бородинский»", 6490},  {"Молоко 3,2% 1 л", 8990},    {"Сыр «Российский» 200 г", 24900},
    {"Кофе молотый 250 г", 45900}, {"Яблоки, кг", 12950},        {"Чай чёрный 100 пак.", 31990},
    {"Вода питьевая 1,5 л", 4500}, {"Шоколад тёмный 100 г", 11990}, {"Батарейки AA 4 шт.", 27900},
};

// How the buyer pays: the share of each slot PA .. PE, in percent.
struct PaymentMix {
    int share[5];
};

constexpr PaymentMix kMixes[] = {
    {{100, 0, 0, 0, 0}}, {{0, 100, 0, 0, 0}}, {{100, 0, 0, 0, 0}}, {{0, 100, 0, 0, 0}},
    {{40, 60, 0, 0, 0}}, {{0, 50, 50, 0, 0}}, {{30, 0, 0, 70, 0}}, {{0, 80, 0, 0, 20}},
};

// The register's own commands, for the documents that change more than the
// archive (the registration, the shift's opening and closing).
void run(Device& d, const std::string& text) {
    const std::optional<Command> command = Command::parse(text);
    if (!command) return;
    if (const Route* route = findRoute(*command)) (void)route->handler(d, *command);  // a fresh FN takes each
}

OpenReceipt makeReceipt(Sequence& seq, int64_t index) {
    OpenReceipt r;
    // Every seventh a return; corrections are made elsewhere.
    r.type = index % 7 == 1 ? 2 : 1;
    r.taxSystem = 0;
    const int64_t lines = seq.between(1, 3);
    for (int64_t i = 0; i < lines; ++i) {
        const Goods& g = kGoods[seq.next() % std::size(kGoods)];
        const int64_t quantity = seq.between(1, 3);
        r.items.push_back({g.name, g.priceKopecks * quantity, std::to_string(quantity) + ".000",
                           formatKopecks(g.priceKopecks), 6});
    }
    const int64_t total = receiptTotal(r);
    const PaymentMix& mix = kMixes[seq.next() % std::size(kMixes)];
    int64_t left = total;
    for (size_t slot = 0; slot < 5; ++slot) {
        if (mix.share[slot] == 0) continue;
        r.paymentsKopecks[slot] = total * mix.share[slot] / 100;
        left -= r.paymentsKopecks[slot];
    }
    // What the shares leave over by rounding goes to the first slot paid.
    for (size_t slot = 0; slot < 5; ++slot) {
        if (mix.share[slot] != 0) {
            r.paymentsKopecks[slot] += left;
            break;
        }
    }
    r.stage = OpenReceipt::Stage::Ended;
    return r;
}

}  // namespace

void generateArchive(Device& d, int64_t count) {
    installFreshFn(d, d.state.fn.serial);
    d.state.registration = Registration{};
    if (count <= 0) return;
    d.state.archive.reserve(static_cast<size_t>(count));
    Sequence seq;
    // Small archives hold a few short shifts, large ones a busy shop's days.
    const int64_t perShift = std::clamp<int64_t>(count / 400, 3, 250);
    const int64_t gapMean = kDayLength / perShift;
    const int64_t firstDay = parseDeviceDateTime("2025-01-09", "00:00:00").value_or(0);

    d.stoppedClock = firstDay + kShiftStartsAt - 3600;
    std::string& cashier = d.state.settings["CASHIER"]["CASHIER"];
    cashier = kCashiers[0];
    run(d, registrationCommand(d.state.identity.serial, kFiscalizedInn));
    int64_t receiptIndex = 0;
    for (int64_t day = 0; d.state.fn.lastFd < count; ++day) {
        cashier = kCashiers[static_cast<size_t>(day) % std::size(kCashiers)];
        int64_t t = firstDay + day * kSecondsPerDay + kShiftStartsAt + seq.between(0, 1200);
        d.stoppedClock = t;
        run(d, "<Do SHIFT='OPEN'/>");
        const int64_t receipts = seq.between(perShift - perShift / 2, perShift + perShift / 2);
        for (int64_t i = 0; i < receipts && d.state.fn.lastFd < count; ++i, ++receiptIndex) {
            t += seq.between(30, 2 * gapMean);
            OpenReceipt r = makeReceipt(seq, receiptIndex);
            // Now and then a correction of a sum the cashier got wrong.
            r.correction = receiptIndex % 13 == 2;
            const int64_t type = r.correction ? kDocCorrection : kDocReceipt;
            const std::vector<DocumentRow> rows = receiptRows(r, cashier, d.state.shift.number);
            // The last one keeps its printed form, for a copy; the others need none.
            d.stoppedClock = t;
            if (d.state.fn.lastFd + 1 == count) {
                issueDocument(d, type, rows);
            } else {
                fileDocument(d, type, rows, t);
            }
            countReceipt(d.state.shift, r);
        }
        if (d.state.fn.lastFd >= count) break;
        d.state.unsent.clear();  // the OFD confirmed the day's documents
        d.stoppedClock = t + seq.between(300, 900);
        run(d, "<Do SHIFT='CLOSE'/>");
    }
    d.stoppedClock.reset();
    auto& unsent = d.state.unsent;
    unsent.clear();
    for (int64_t n = std::max<int64_t>(1, count - kUnsentLeft + 1); n <= count; ++n) unsent.push_back(n);
    d.session.pendingPrint.clear();  // made while nobody was looking: nothing to print
}

}  // namespace ts::sim
