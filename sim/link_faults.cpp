/*
 * Records link faults as FaultRules entries and turns the one a command meets into a Decision for
 * the transports. Every setter ends in add, setDelay, setChunked or clear, and each of these, like
 * next, takes mu_. A command's decision is therefore never made while the rules, delay or piece
 * size are half changed. Wrappers such as failNext and cutNextAnswer only fix the prefix to "" and
 * the count.
 */
#include "sim/link_faults.h"

namespace ts::sim {

// FaultRules is not locked itself; this lock covers it.
void LinkFaults::add(const std::string& prefix, int times, Effect effect) {
    std::lock_guard lock(mu_);
    rules_.add(prefix, times, std::move(effect));
}

void LinkFaults::refuseCommands(const std::string& prefix, ErrorAnswer error, int times) {
    add(prefix, times, {What::Refuse, std::move(error)});
}

void LinkFaults::failNext(int count, ErrorAnswer error) { refuseCommands("", std::move(error), count); }

void LinkFaults::silenceCommands(const std::string& prefix, int times) { add(prefix, times, {What::Silence, {}}); }

void LinkFaults::silenceNext(int count) { silenceCommands("", count); }

void LinkFaults::loseAnswers(const std::string& prefix, int times) { add(prefix, times, {What::Lose, {}}); }

void LinkFaults::cutAnswers(const std::string& prefix, std::size_t bytes, int times) {
    add(prefix, times, {What::Cut, {}, bytes});
}

void LinkFaults::cutNextAnswer(std::size_t bytes) { cutAnswers("", bytes, 1); }

void LinkFaults::failAfterRunning(const std::string& prefix, ErrorAnswer error, int times) {
    add(prefix, times, {What::FailAfterRunning, std::move(error)});
}

void LinkFaults::setDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mu_);
    delay_ = delay;
}

void LinkFaults::setChunked(std::size_t pieceSize) {
    std::lock_guard lock(mu_);
    pieceSize_ = pieceSize;
}

void LinkFaults::clear() {
    std::lock_guard lock(mu_);
    rules_.clear();
    delay_ = std::chrono::milliseconds(0);
    pieceSize_ = 0;
}

// delay and pieceSize apply to every answer, whether or not a rule meets the command. The matched
// rule is used up here, so calling next twice for one command spends two of its times.
LinkFaults::Decision LinkFaults::next(const std::string& command) {
    std::lock_guard lock(mu_);
    Decision d;
    d.delay = delay_;
    d.pieceSize = pieceSize_;
    const std::optional<Effect> effect = rules_.take(command);
    if (!effect) return d;
    // Only Refuse and Silence keep the command from running. FailAfterRunning sets an error but
    // leaves run true, so the register acts and the error replaces its answer.
    switch (effect->what) {
        case What::Refuse:
            d.run = false;
            d.error = effect->error;
            break;
        case What::Silence:
            d.run = false;
            d.silent = true;
            break;
        case What::Lose:
            d.answerLost = true;
            break;
        case What::Cut:
            d.cutAfter = effect->bytes;
            break;
        case What::FailAfterRunning:
            d.error = effect->error;
            break;
    }
    return d;
}

// No is always written and the other attributes only when non-empty, e.g. {"50","2","",""} gives
// <ERROR No='50' FSE='2'/>.
std::string errorAnswerText(const ErrorAnswer& error) {
    std::string text = "<ERROR No='" + error.No + "'";
    if (!error.FSE.empty()) text += " FSE='" + error.FSE + "'";
    if (!error.PAR.empty()) text += " PAR='" + error.PAR + "'";
    if (!error.TAG.empty()) text += " TAG='" + error.TAG + "'";
    return text + "/>";
}

}  // namespace ts::sim
