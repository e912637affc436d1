#include "app/ofd/ofd_send_all.h"

#include <algorithm>

#include "common/format.h"

namespace ts::app {
namespace {

// The first fault the road check finds, leaving out "nobody relays": the
// sending that just failed was that relay.
std::string adviceAfter(driver::Driver& device, const OfdCheckOptions& options) {
    const OfdCheckReport report = checkOfdRoad(device, options);
    for (const RoadRow& r : report.rows) {
        if (r.level != RoadLevel::Fault) continue;
        if (r.step == RoadStep::OfdSettings && report.waitsForRelay) continue;
        return r.text;
    }
    return {};
}

}  // namespace

std::string SendAllOutcome::text() const {
    if (nothingToSend()) return "Нет неотправленных документов";
    std::string text = format("Отправлено документов: %d из %d", sent, total);
    if (failure) {
        text += format(".\nДокумент %d не отправлен. ", sent + 1);
        text += advice.empty() ? "Причина: " + failure.message() + "."
                               : advice + "\nОшибка отправки: " + failure.message();
        return text;
    }
    if (stopped) text += ".\nОтправка остановлена; остальные документы ждут следующей отправки.";
    return text;
}

SendAllOutcome sendAllUnsent(driver::Driver& device, const SendAllOptions& options) {
    SendAllOutcome outcome;
    auto status = device.GetOfdExchangeStatus();
    if (!status.ok()) {
        outcome.failure = Error::wrap("ошибка получения статуса ОФД", status.error());
        outcome.advice = adviceAfter(device, options.check);
        return outcome;
    }
    outcome.total = std::max<int64_t>(status.value().Count, 0);
    if (outcome.total == 0) return outcome;
    if (options.onProgress) options.onProgress(0, outcome.total);
    // The count read at the start bounds the passes: a register that never
    // takes a receipt cannot keep us sending for ever.
    for (int64_t pass = 0; pass <= outcome.total; ++pass) {
        if (options.stopRequested && options.stopRequested()) {
            outcome.stopped = true;
            return outcome;
        }
        auto sent = SendFirstUnsentDocument(device, options.transfer);
        if (!sent.ok()) {
            outcome.failure = sent.error();
            outcome.advice = adviceAfter(device, options.check);
            return outcome;
        }
        if (sent.value().DocumentsSent == 0) return outcome;
        outcome.sent += sent.value().DocumentsSent;
        outcome.total = std::max(outcome.total, outcome.sent);
        if (options.onProgress) options.onProgress(outcome.sent, outcome.total);
    }
    return outcome;
}

}  // namespace ts::app
