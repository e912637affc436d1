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
    auto failed = [&](Error err) {
        outcome.failure = std::move(err);
        if (options.adviseOnFailure) outcome.advice = adviceAfter(device, options.check);
        return outcome;
    };
    auto status = device.GetOfdExchangeStatus();
    if (!status.ok()) return failed(Error::wrap("ошибка получения статуса ОФД", status.error()));
    outcome.total = std::max<int64_t>(status.value().Count, 0);
    if (outcome.total > 0 && options.onProgress) options.onProgress(0, outcome.total);
    // Each pass sends one document; the count read at the start bounds the
    // passes, so a register that never takes a receipt cannot keep us sending
    // for ever. Unsigned: a register announcing INT64_MAX documents must not
    // overflow the count.
    const uint64_t passes = static_cast<uint64_t>(outcome.total) + 1;
    for (uint64_t pass = 0; pass < passes; ++pass) {
        if (options.stopRequested && options.stopRequested()) {
            outcome.stopped = true;
            return outcome;
        }
        auto sent = SendFirstUnsentDocument(device, options.transfer);
        if (!sent.ok()) return failed(sent.error());
        if (options.onDocument) options.onDocument(sent.value());
        if (sent.value().DocumentsSent == 0) return outcome;
        outcome.sent += sent.value().DocumentsSent;
        outcome.total = std::max(outcome.total, outcome.sent);
        if (options.onProgress) options.onProgress(outcome.sent, outcome.total);
    }
    return failed(Error("документы остаются неотправленными: ККТ не принимает квитанции"));
}

}  // namespace ts::app
