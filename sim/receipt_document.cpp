/*
 * Builds the rows a closed receipt files in the archive and adds the receipt to the shift
 * counters. Totals are sums of item totals and of payments, in kopecks. Each sum becomes a paper
 * row in roubles followed by a tag row in kopecks.
 */
#include "sim/receipt_document.h"

#include <algorithm>
#include <iterator>

namespace ts::sim {
namespace {

// Indexed by receipt type 1 to 4; slot 0 is unused, and any other type gets an empty label.
constexpr const char* kTypeNames[] = {"", "ПРИХОД", "ВОЗВРАТ ПРИХОДА", "РАСХОД", "ВОЗВРАТ РАСХОДА"};

// The payment slots PA .. PE and where each goes; the first two are always
// written, the others only when paid.
struct PaymentTag {
    const char* label;
    const char* tag;
    bool always;
};

// Entry i describes paymentsKopecks[i], so the order must match the payment slots.
constexpr PaymentTag kPaymentTags[] = {
    {"НАЛИЧНЫМИ", "1031", true},   {"БЕЗНАЛИЧНЫМИ", "1081", true}, {"ПРЕДВАРИТЕЛЬНАЯ ОПЛАТА", "1215", false},
    {"ПОСТОПЛАТА", "1216", false}, {"ВСТРЕЧНОЕ ПРЕДОСТАВЛЕНИЕ", "1217", false},
};

// A sum: roubles on the paper, whole kopecks in the document.
void addSum(std::vector<DocumentRow>& rows, const char* label, const char* tag, int64_t kopecks) {
    rows.push_back({label, "", formatKopecks(kopecks)});
    // 12345 kopecks gives the paper row "123.45" and the tag row "12345".
    rows.push_back({"", tag, std::to_string(kopecks)});
}

}  // namespace

int64_t receiptTotal(const OpenReceipt& r) {
    int64_t sum = 0;
    for (const auto& i : r.items) sum += i.totalKopecks;
    return sum;
}

int64_t paidTotal(const OpenReceipt& r) {
    int64_t sum = 0;
    for (int64_t p : r.paymentsKopecks) sum += p;
    return sum;
}

std::vector<DocumentRow> receiptRows(const OpenReceipt& r, const std::string& cashier, int64_t shift) {
    const bool knownType = r.type >= 1 && r.type <= 4;
    std::vector<DocumentRow> rows = {{knownType ? kTypeNames[r.type] : "", "1054", std::to_string(r.type)}};
    for (const auto& item : r.items) {
        rows.push_back({item.name, "", ""});
        rows.push_back({"  " + item.quantity + " x " + item.price, "", formatKopecks(item.totalKopecks)});
    }
    const int64_t total = receiptTotal(r);
    addSum(rows, "ИТОГ", "1020", total);
    for (size_t i = 0; i < std::size(kPaymentTags); ++i) {
        const PaymentTag& p = kPaymentTags[i];
        if (p.always || r.paymentsKopecks[i] != 0) addSum(rows, p.label, p.tag, r.paymentsKopecks[i]);
    }
    // Change is paid minus total and goes negative when underpaid: paid 20000 against 15050 prints
    // "49.50".
    rows.push_back({"СДАЧА", "", formatKopecks(paidTotal(r) - total)});
    rows.push_back({"СНО", "1055", std::to_string(r.taxSystem)});
    rows.push_back({"КАССИР", "1021", cashier});
    rows.push_back({"СМЕНА", "1038", std::to_string(shift)});
    return rows;
}

void countReceipt(ShiftState& sh, const OpenReceipt& r) {
    const int64_t total = receiptTotal(r);
    ++sh.receipts;
    // Types 1 and 4 count as income; every other type, unknown ones included, counts as payout.
    const bool income = r.type == 1 || r.type == 4;
    (income ? sh.incomeCount : sh.payoutCount) += 1;
    (income ? sh.incomeKopecks : sh.payoutKopecks) += total;
    // Cash is capped at the total so that change handed back is not counted. Cash of 20000 on a
    // 15050 receipt adds 15050, or subtracts it for payout types.
    const int64_t cash = std::min(r.paymentsKopecks[0], total);
    sh.cashKopecks += income ? cash : -cash;
}

}  // namespace ts::sim
