/*
 * Builds one result line per register, "ККТ <serial>: ...", from any of the four fiscal outcomes.
 * Each fiscalResultLine overload reduces its outcome to LineFacts, holding a phrase for what was
 * made, the FD and FP, and a pointer to the outcome's Failure, and lineOf writes the line from
 * those, so every outcome shares one wording. A made document is said with whichever numbers are
 * known. Otherwise the failure's Uncertain flag chooses between "not made" and "unknown", followed
 * by the error text with any such headline stripped.
 */
#include "app/fiscal/fiscal_result_line.h"

#include <optional>
#include <string_view>

namespace ts::app {
namespace {

// What a result line says, whatever outcome it came from.
struct LineFacts {
    std::string made;  // "смена №5 закрыта"; empty when no document was made
    std::string fd;    // the document's number; empty when unknown
    std::string fp;    // its fiscal sign; empty when unknown
    // Points at the outcome's own optional; null or empty means no failure text to quote.
    const std::optional<OperationFailure>* failure = nullptr;
};

// The headlines an error text may already begin with: the line says them itself.
constexpr std::string_view kFateHeadlines[] = {"Документ не сделан: ", "Неизвестно, сделан ли документ: "};

// E.g. "Документ не сделан: нет связи" gives "нет связи", so the line says "документ не сделан:
// нет связи" once rather than twice.
std::string withoutHeadline(const std::string& message) {
    for (std::string_view headline : kFateHeadlines) {
        if (std::string_view(message).substr(0, headline.size()) == headline) return message.substr(headline.size());
    }
    return message;
}

// A made phrase wins over any failure; FD and FP are appended only when non-empty, giving for
// example "ККТ 0001: смена №5 закрыта, ФД 12".
std::string lineOf(const std::string& serial, const LineFacts& facts) {
    std::string line = "ККТ " + (serial.empty() ? std::string("(заводской номер неизвестен)") : serial) + ": ";
    if (!facts.made.empty()) {
        line += facts.made;
        if (!facts.fd.empty()) line += ", ФД " + facts.fd;
        if (!facts.fp.empty()) line += ", ФП " + facts.fp;
        return line;
    }
    // Without a failure the line still says "документ не сделан", with no detail after it.
    const OperationFailure* failure = facts.failure != nullptr && facts.failure->has_value() ? &**facts.failure : nullptr;
    line += failure != nullptr && failure->Uncertain ? "неизвестно, сделан ли документ" : "документ не сделан";
    const std::string detail = failure != nullptr ? withoutHeadline(failure->Err.message()) : std::string();
    if (!detail.empty()) line += ": " + detail;
    return line;
}

std::string shiftPhrase(const char* state, const std::optional<int64_t>& number) {
    // Number 5 gives "смена №5 закрыта"; no number gives "смена закрыта".
    return std::string("смена") + (number ? " №" + std::to_string(*number) : "") + " " + state;
}

std::string numberText(const std::optional<int64_t>& number) { return number ? std::to_string(*number) : ""; }

// What each registration operation made, as the line says it.
struct RegistrationPhrase {
    FiscalOperation operation;
    const char* made;
};

constexpr RegistrationPhrase kRegistrationPhrases[] = {
    {FiscalOperation::Registration, "регистрация выполнена"},
    {FiscalOperation::Reregistration, "перерегистрация выполнена"},
    {FiscalOperation::FnReplacement, "ФН заменён"},
};

std::string registrationPhrase(FiscalOperation operation) {
    for (const RegistrationPhrase& p : kRegistrationPhrases) {
        if (p.operation == operation) return p.made;
    }
    // An operation missing from the table still gets a generic "made" phrase, so the line never
    // comes out empty.
    return "документ сделан";
}

// A shift operation's headline ("Смена открыта.") in the line's words, the
// shift's number put in where the line names the shift.
struct ShiftPhrase {
    std::string_view headline;
    const char* state;
};

constexpr ShiftPhrase kShiftPhrases[] = {{"Смена открыта.", "открыта"}, {"Смена закрыта.", "закрыта"}};

// A known headline takes the shift form; any other loses one trailing dot and gets ", смена №N"
// when a number is known, e.g. "Смена продлена." with 5 gives "Смена продлена, смена №5".
std::string shiftOutcomePhrase(const ShiftOutcome& outcome) {
    for (const ShiftPhrase& p : kShiftPhrases) {
        if (p.headline == outcome.Headline) return shiftPhrase(p.state, outcome.ShiftNumber);
    }
    std::string phrase = outcome.Headline;
    if (!phrase.empty() && phrase.back() == '.') phrase.pop_back();
    if (outcome.ShiftNumber) phrase += ", смена №" + std::to_string(*outcome.ShiftNumber);
    return phrase;
}

}  // namespace

std::string fiscalResultLine(const std::string& serial, const RegistrationOutcome& outcome) {
    LineFacts facts{.failure = &outcome.Failure};
    if (outcome.Response) {
        facts.made = registrationPhrase(outcome.Operation);
        facts.fd = outcome.Response->FdNumber;
        facts.fp = outcome.Response->FpNumber;
    }
    return lineOf(serial, facts);
}

std::string fiscalResultLine(const std::string& serial, const CloseFnOutcome& outcome) {
    LineFacts facts{.failure = &outcome.Failure};
    if (outcome.Closed) {
        facts.made = "фискальный архив закрыт";
        facts.fd = std::to_string(outcome.Closed->FD);
        facts.fp = outcome.Closed->FP;
    }
    return lineOf(serial, facts);
}

std::string fiscalResultLine(const std::string& serial, const ShiftClosingOutcome& outcome) {
    LineFacts facts{.failure = &outcome.Failure};
    if (outcome.Closed) {
        facts.made = shiftPhrase("закрыта", outcome.ShiftNumber);
        facts.fd = numberText(outcome.FdNumber);
        facts.fp = outcome.FpNumber;
    }
    return lineOf(serial, facts);
}

std::string fiscalResultLine(const std::string& serial, const ShiftOutcome& outcome) {
    LineFacts facts{.failure = &outcome.Failure};
    // A ShiftOutcome counts as made whenever it has no Failure, whatever its numbers are.
    if (!outcome.Failure) {
        facts.made = shiftOutcomePhrase(outcome);
        facts.fd = numberText(outcome.FdNumber);
        facts.fp = outcome.FpNumber;
    }
    return lineOf(serial, facts);
}

}  // namespace ts::app
