/*
 * Serves replayed answers. plan looks the command up in the script, marks the matched exchange
 * used and turns its recorded chunks into a PlannedAnswer. An unmatched command gets an error
 * answer with No 99 and moves nothing. used_, next_ and answered_ are shared by all callers and
 * are read or changed only under mu_, and log_ runs under the same lock.
 */
#include "sim/replay/replay_answers.h"

#include <algorithm>

#include "driver/text_encoding.h"
#include "sim/link_faults.h"

namespace ts::sim {
namespace {

// A command as a log line quotes it: UTF-8, a long one shortened.
std::string quoted(const std::string& command) {
    // The command is turned to UTF-8 from the device's encoding when that works; otherwise it is
    // shown as received.
    return "«" + driver::echoText(driver::toUTF8(command).valueOr(command)) + "»";
}

PlannedAnswer refusal() {
    PlannedAnswer plan;
    plan.pieces = {errorAnswerText(ErrorAnswer{.No = kReplayRefusalNo, .FSE = {}, .PAR = {}, .TAG = {}})};
    return plan;
}

}  // namespace

ReplayAnswers::ReplayAnswers(ReplayScript script, ReplayMode mode, bool timing, Logger log)
    : script_(std::move(script)),
      mode_(mode),
      timing_(timing),
      log_(std::move(log)),
      used_(script_.exchanges.size(), false) {}

std::size_t ReplayAnswers::answered() const {
    std::lock_guard lock(mu_);
    return answered_;
}

PlannedAnswer ReplayAnswers::plan(const std::string& command) {
    std::lock_guard lock(mu_);
    const auto found = findLocked(command);
    if (!found) return refusal();
    used_[*found] = true;
    ++answered_;
    while (next_ < used_.size() && used_[next_]) ++next_;
    // Logged once, when the last exchange is used.
    if (answered_ == used_.size()) log_("replay: журнал обмена воспроизведён до конца");
    return recorded(script_.exchanges[*found]);
}

std::optional<std::size_t> ReplayAnswers::findLocked(const std::string& command) {
    const auto& exchanges = script_.exchanges;
    // Once every exchange is used, each further command is refused.
    if (next_ >= exchanges.size()) {
        log_("replay: журнал обмена кончился (обменов в нём: " + std::to_string(exchanges.size()) + "), пришла " +
             quoted(command));
        return std::nullopt;
    }
    if (mode_ == ReplayMode::Strict) {
        if (exchanges[next_].command == command) return next_;
        log_("replay: ожидалась команда " + quoted(exchanges[next_].command) + " (событие " +
             std::to_string(exchanges[next_].event) + "), пришла " + quoted(command));
        return std::nullopt;
    }
    // The Lenient search starts at next_, since every exchange before it is already used.
    for (std::size_t i = next_; i < exchanges.size(); ++i) {
        if (!used_[i] && exchanges[i].command == command) return i;
    }
    log_("replay: в оставшейся части журнала нет команды " + quoted(command) + " (следующая в журнале — " +
         quoted(exchanges[next_].command) + ", событие " + std::to_string(exchanges[next_].event) + ")");
    return std::nullopt;
}

// The chunks as they were read. A command nothing came back to stays
// unanswered unless the register closed the link at once; an answer that
// stopped on a time-out leaves the link open and silent.
PlannedAnswer ReplayAnswers::recorded(const ReplayExchange& exchange) const {
    PlannedAnswer plan;
    plan.wire = true;
    if (exchange.answer.empty()) {
        plan.silent = !exchange.failure || exchange.timedOut;
        return plan;
    }
    plan.holdOpen = exchange.failure && exchange.timedOut;
    for (std::size_t i = 0; i < exchange.answer.size(); ++i) {
        plan.pieces.push_back(exchange.answer[i].bytes);
        if (!timing_) continue;
        // With timing, the first chunk waits its recorded offset and each later one waits its gap
        // from the previous chunk. Chunks at 40, 90 and 85 ms give a delay of 40 and pauses of 50
        // and 0.
        if (i == 0) {
            plan.delay = exchange.answer[i].after;
        } else {
            const auto gap = exchange.answer[i].after - exchange.answer[i - 1].after;
            plan.pauses.push_back(std::max(gap, std::chrono::milliseconds(0)));
        }
    }
    return plan;
}

}  // namespace ts::sim
