// Shifts, reports, receipts and the printer: what a register prints goes to
// the paper roll, fiscal documents into the FN.
#include <cstdlib>

#include "driver/text_encoding.h"
#include "sim/fiscal_documents.h"
#include "sim/receipt_document.h"

namespace ts::sim {
namespace {

// Both closed phases count, whether or not documents are still unsent, so shifts and receipts are
// refused with 402 in either.
bool fnClosed(const Device& d) { return d.state.fn.phase == kPhaseClosed || d.state.fn.phase == kPhaseArchived; }

std::string openShift(Device& d, const Command&) {
    if (fnClosed(d)) return errorAnswer(402);
    if (d.state.shift.open) return errorAnswer(20);
    ShiftState& sh = d.state.shift;
    // A fresh ShiftState zeroes the last shift's counters and keeps only its number, one higher:
    // after shift 7 comes shift 8 with receipts 0. openedAt is set afterwards because the
    // assignment clears it.
    sh = ShiftState{sh.number + 1, true};
    sh.openedAt = d.now();
    // Issued after the state changes, so the СМЕНА row carries the new number. Each row is a
    // caption, a tag and a value.
    issueDocument(d, kDocShiftOpen,
                  {{"КАССИР", "1021", d.setting("CASHIER", "CASHIER")}, {"СМЕНА", "1038", std::to_string(sh.number)}});
    return kOkAnswer;
}

// Shared by close-shift and the Z report. The counters are kept after closing, so a later X report
// still shows the closed shift's totals until openShift zeroes them.
std::string closeShiftNow(Device& d) {
    if (!d.state.shift.open) return errorAnswer(21);
    if (d.session.receipt) return errorAnswer(22);
    ShiftState& sh = d.state.shift;
    sh.open = false;
    issueDocument(d, kDocShiftClose,
                  {{"КАССИР", "1021", d.setting("CASHIER", "CASHIER")},
                   {"СМЕНА", "1038", std::to_string(sh.number)},
                   {"ЧЕКОВ ЗА СМЕНУ", "1118", std::to_string(sh.receipts)},
                   {"ПРИХОД", "", formatKopecks(sh.incomeKopecks)},
                   {"РАСХОД", "", formatKopecks(sh.payoutKopecks)},
                   {"НЕПЕРЕДАННЫХ ФД", "1097", std::to_string(d.state.unsent.size())}});
    return kOkAnswer;
}

std::string closeShift(Device& d, const Command&) { return closeShiftNow(d); }

// Only prepares the lines: the next PRINT sends them to paper, and another X report before that
// replaces them. A closed shift is reported too.
std::string xReport(Device& d, const Command&) {
    const ShiftState& sh = d.state.shift;
    d.session.pendingPrint = {paperCentered("ОТЧЕТ БЕЗ ГАШЕНИЯ"),
                              paperRow("СМЕНА", std::to_string(sh.number) + (sh.open ? " (открыта)" : " (закрыта)")),
                              paperRow("ЧЕКОВ", std::to_string(sh.receipts)),
                              paperRow("ПРИХОД", formatKopecks(sh.incomeKopecks)),
                              paperRow("РАСХОД", formatKopecks(sh.payoutKopecks)),
                              paperRow("НАЛИЧНЫЕ", formatKopecks(sh.cashKopecks)),
                              paperRow("НЕПЕРЕДАННЫХ ФД", std::to_string(d.state.unsent.size())),
                              paperRow("ЗН ККТ", d.state.identity.serial),
                              paperRow("", paperStamp(d.now()))};
    return kOkAnswer;
}

std::string zReport(Device& d, const Command&) { return closeShiftNow(d); }

std::string openReceipt(Device& d, const Command& c) {
    if (fnClosed(d)) return errorAnswer(402);
    if (!d.state.shift.open) return errorAnswer(21);
    if (d.session.receipt) return errorAnswer(22);
    const auto type = parseInteger(c.attr("TYPE").value_or(""));
    const auto tax = parseInteger(c.attr("TAX").value_or(""));
    if (!type || *type < 1 || *type > 4) return errorAnswer(108, "TYPE");
    if (!tax || *tax < 0 || *tax > 5) return errorAnswer(107, "TAX");
    OpenReceipt r;
    r.type = *type;
    r.taxSystem = *tax;
    // Both the OPEN and the CORR routes land here; only the key value tells a correction receipt
    // from a plain one.
    r.correction = c.keyValue() == "CORR";
    d.session.receipt = r;
    return kOkAnswer;
}

// The whole text must be a number above zero: "1.5" passes, while "1.5kg", "0" and the empty
// string fail.
bool positiveDecimal(const std::string& text) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && v > 0;
}

// Refused with 43 once a subtotal or payment has moved the receipt on. Checks go quantity, price,
// total, tax, name, and the first failure is the answer. The price is only validated and kept as
// text, while the total is kept in kopecks.
std::string addItem(Device& d, const Command& c) {
    if (!d.session.receipt) return errorAnswer(33);
    OpenReceipt& r = *d.session.receipt;
    if (r.stage != OpenReceipt::Stage::Items) return errorAnswer(43);
    OpenReceipt::Item item;
    item.quantity = c.attr("ITEM").value_or("");
    item.price = c.attr("PRICE").value_or("");
    const auto total = parseKopecks(c.attr("TOTAL").value_or(""));
    const auto tax = parseInteger(c.attr("TAX").value_or(""));
    item.name = c.childText("NAME").value_or("");
    if (!positiveDecimal(item.quantity)) return errorAnswer(114);
    if (!parseKopecks(item.price)) return errorAnswer(115);
    if (!total) return errorAnswer(116);
    if (!tax || *tax < 1 || *tax > 6) return errorAnswer(117);
    if (item.name.empty()) return errorAnswer(111);
    item.totalKopecks = *total;
    item.tax = *tax;
    r.items.push_back(std::move(item));
    return kOkAnswer;
}

std::string subtotal(Device& d, const Command&) {
    if (!d.session.receipt) return errorAnswer(33);
    if (d.session.receipt->items.empty()) return errorAnswer(42);
    if (d.session.receipt->stage == OpenReceipt::Stage::Ended) return errorAnswer(43);
    d.session.receipt->stage = OpenReceipt::Stage::Totalled;
    return kOkAnswer;
}

std::string pay(Device& d, const Command& c) {
    if (!d.session.receipt) return errorAnswer(33);
    OpenReceipt& r = *d.session.receipt;
    if (r.items.empty()) return errorAnswer(42);
    if (r.stage == OpenReceipt::Stage::Ended) return errorAnswer(43);
    static constexpr const char* kKinds[] = {"PA", "PB", "PC", "PD", "PE"};
    std::array<int64_t, 5> sums{};
    for (size_t i = 0; i < sums.size(); ++i) {
        const auto v = parseKopecks(c.attr(kKinds[i]).value_or("0.00"));
        if (!v) return errorAnswer(122, kKinds[i]);
        sums[i] = *v;
    }
    for (size_t i = 0; i < sums.size(); ++i) r.paymentsKopecks[i] += sums[i];
    r.stage = OpenReceipt::Stage::Totalled;
    return kOkAnswer;
}

std::string endReceipt(Device& d, const Command&) {
    if (!d.session.receipt) return errorAnswer(33);
    OpenReceipt& r = *d.session.receipt;
    if (r.items.empty()) return errorAnswer(42);
    // Overpayment passes, so a total of 150.00 paid with 200.00 ends the receipt. A shortfall is
    // refused with 121, and the receipt stays open for more payments.
    if (paidTotal(r) < receiptTotal(r)) return errorAnswer(121);
    r.stage = OpenReceipt::Stage::Ended;
    return kOkAnswer;
}

std::string closeReceipt(Device& d, const Command&) {
    if (!d.session.receipt) return errorAnswer(33);
    const OpenReceipt r = *d.session.receipt;
    if (r.stage != OpenReceipt::Stage::Ended) return errorAnswer(43);
    ShiftState& sh = d.state.shift;
    issueDocument(d, r.correction ? kDocCorrection : kDocReceipt, receiptRows(r, d.setting("CASHIER", "CASHIER"), sh.number));
    countReceipt(sh, r);
    d.session.receipt.reset();
    return kOkAnswer;
}

std::string cancelReceipt(Device& d, const Command&) {
    if (!d.session.receipt) return errorAnswer(37);
    d.session.receipt.reset();
    return kOkAnswer;
}

// What was just made, or a copy of the last document.
std::string print(Device& d, const Command&) {
    // Pending lines are printed once and cleared, so a second PRINT gives a copy of the last
    // archived document instead.
    if (!d.session.pendingPrint.empty()) {
        d.paper.print(d.session.pendingPrint);
        d.session.pendingPrint.clear();
        return kOkAnswer;
    }
    if (d.state.archive.empty()) return errorAnswer(408);
    std::vector<std::string> copy = {paperCentered("КОПИЯ")};
    const auto& last = d.state.archive.back().paper;
    copy.insert(copy.end(), last.begin(), last.end());
    d.paper.print(copy);
    return kOkAnswer;
}

std::string feed(Device& d, const Command& c) {
    const auto n = parseInteger(c.keyValue());
    if (!n || *n < 0 || *n > 255) return errorAnswer(200, "N");
    d.paper.feed(static_cast<int>(*n));
    return kOkAnswer;
}

std::string cut(Device& d, const Command&) {
    d.paper.cut();
    return kOkAnswer;
}

// Job 0 restarts the register: everything not kept in its memory is lost,
// the power flag reads 0, and it answers nothing until it is up again. Job 2
// pulses the drawer, which the paper notes. Other jobs need nothing here.
std::string deviceJob(Device& d, const Command& c) {
    const auto job = parseInteger(c.keyValue());
    if (!job || *job < 0) return errorAnswer(200, "JOB");
    if (*job == 0) {
        // Clearing the session drops an open receipt, pending print lines and unfinished flash
        // blocks, while d.state, including an open shift, survives.
        d.session = Session{};
        d.state.settings["POWER"]["POWER"] = "0";
        d.downUntil = std::chrono::steady_clock::now() + d.rebootDowntime;
    } else if (*job == 2) {
        d.paper.print({paperCentered("ДЕНЕЖНЫЙ ЯЩИК ОТКРЫТ")});
    }
    return kOkAnswer;
}

std::string flashBlock(Device& d, const Command& c) {
    const auto length = parseInteger(c.attr("LENGTH").value_or(""));
    const auto slot = parseInteger(c.attr("OFFSET").value_or(""));
    auto data = driver::fromHex(c.innerText());
    if (!slot || *slot < 0) return errorAnswer(200, "OFFSET");
    // LENGTH must equal the decoded byte count: LENGTH=4 with eight hex digits passes, but with
    // six it gets 208. The slot is checked before the data.
    if (!data.ok() || !length || *length != static_cast<int64_t>(data.value().size())) return errorAnswer(208);
    // Blocks for one slot are appended in arrival order, so an image may come in several commands.
    // They live in the session, and a restart discards them.
    auto& image = d.session.flash[*slot];
    image.insert(image.end(), data.value().begin(), data.value().end());
    return kOkAnswer;
}

// Images are uploaded to slot 100 + their number.
std::string flashCommit(Device& d, const Command&) {
    // Each slot becomes an image named by slot minus 100: slot 103 holding 2048 bytes gives
    // images["3"] = 2048, replacing any earlier entry of that name.
    if (d.session.flash.empty()) return errorAnswer(135);
    for (const auto& [slot, bytes] : d.session.flash) {
        d.state.images[std::to_string(slot - 100)] = static_cast<int64_t>(bytes.size());
    }
    d.session.flash.clear();
    return kOkAnswer;
}

}  // namespace

// Each route gives the command, its key, its key value (nullptr matches any), the handler and a
// flag. The flag is true exactly on routes whose handlers can write d.state.
const std::vector<Route>& printRoutes() {
    static const std::vector<Route> routes = {
        {"Do", "SHIFT", "OPEN", openShift, true},
        {"Do", "SHIFT", "CLOSE", closeShift, true},
        {"MAKE", "REPORT", "X", xReport, false},
        {"MAKE", "REPORT", "Z", zReport, true},
        {"Do", "CHECK", "OPEN", openReceipt, false},
        {"Do", "CHECK", "CORR", openReceipt, false},
        {"ADD", "ITEM", nullptr, addItem, false},
        {"Do", "CHECK", "TOTAL", subtotal, false},
        {"Do", "CHECK", "PAY", pay, false},
        {"Do", "CHECK", "END", endReceipt, false},
        {"Do", "CHECK", "CLOSE", closeReceipt, true},
        {"Do", "CHECK", "CANCEL", cancelReceipt, false},
        {"PRINT", nullptr, nullptr, print, false},
        {"FEED", "N", nullptr, feed, false},
        {"CUT", nullptr, nullptr, cut, false},
        {"DEVICE", "JOB", nullptr, deviceJob, true},
        {"FLASH", "MODE", "1", flashBlock, false},
        {"FLASH", "MODE", "3", flashCommit, true},
    };
    return routes;
}

}  // namespace ts::sim
