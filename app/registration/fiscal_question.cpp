/*
 * Builds the confirmation text shown before a fiscal operation. readFiscalPreview gathers what the
 * text names: the register's own serial from GetVersion and, for the closing or any FN
 * replacement, the pre-flight. A failed read is kept as text in the preview instead of failing it.
 * fiscalQuestion then takes the head for the operation from kHeads and lists the facts. It adds
 * the pre-flight notes and the INN warnings, and always ends with the irreversibility sentence.
 * The head's two flags decide whether the request's fields and the reasons appear.
 */
#include "app/registration/fiscal_question.h"

#include <algorithm>

#include "app/registration/inn.h"
#include "app/registration/reasons.h"

namespace ts::app {
namespace {

// What each question asks first, and which facts of the request it names.
struct QuestionHead {
    FiscalOperation operation;
    const char* text;
    bool namesRequest;  // INN, organisation, RNM
    bool namesReasons;
};

// headOf returns the first row whose operation matches, so each operation should appear only once.
constexpr QuestionHead kHeads[] = {
    {FiscalOperation::Registration, "Выполнить регистрацию ККТ?", true, false},
    {FiscalOperation::Reregistration, "Выполнить перерегистрацию ККТ?", true, true},
    {FiscalOperation::FnReplacement,
     "Вы действительно хотите заменить ФН?\nККТ будет перерегистрирована с причиной \"1 - Замена ФН\".", true, false},
    {FiscalOperation::FnClosing, "Вы действительно хотите закрыть фискальный архив?", false, false},
    {FiscalOperation::ShiftOpening, "Открыть смену?", false, false},
    {FiscalOperation::ShiftClosing, "Закрыть смену?", false, false},
};

const QuestionHead& headOf(FiscalOperation operation) {
    for (const QuestionHead& h : kHeads) {
        if (h.operation == operation) return h;
    }
    // An operation missing from the table falls back to the registration head instead of failing.
    return kHeads[0];
}

// An INN the request carries, named for the warning.
struct InnField {
    const char* name;
    // A pointer to member lets requestWarnings check both INNs in one loop through request.*field.
    std::string driver::RegistrationRequest::*field;
};

constexpr InnField kInnFields[] = {
    {"ИНН", &driver::RegistrationRequest::Inn},
    {"ИНН ОФД", &driver::RegistrationRequest::OfdInn},
};

// A code that is not in the reasons list is shown as its bare number: 17 gives "17".
std::string reasonText(int64_t code) {
    for (const ReasonRow& row : reasonRows()) {
        if (row.code == code) return row.text;
    }
    return std::to_string(code);
}

std::string reasonsText(const std::vector<int64_t>& reasons) {
    std::string text;
    // Codes are joined with "; ", so {1, 2} gives "1 - Замена ФН; 2 - Замена ОФД".
    for (int64_t code : reasons) text += (text.empty() ? "" : "; ") + reasonText(code);
    return text;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

}  // namespace

Result<std::string> readRegisterSerial(driver::Driver& driver) {
    auto version = driver.GetVersion();
    if (!version.ok()) return version.error();
    // A successful answer with an empty serial still counts as a failure, so the question never
    // shows a blank factory number.
    if (version.value().Serial.empty()) return Error("ККТ не сообщила заводской номер");
    return version.value().Serial;
}

std::vector<std::string> preflightNotes(FiscalOperation operation, const ClosingPreflight& preflight) {
    const bool closing = operation == FiscalOperation::FnClosing;
    std::vector<std::string> notes;
    // An unknown shift state, from a failed query, adds no note; only a shift known to be open
    // does.
    if (preflight.ShiftOpen.value_or(false)) {
        notes.push_back(closing ? "Смена открыта: ККТ не закроет фискальный архив, пока смена не закрыта."
                                : "Смена открыта: ККТ не выполнит перерегистрацию, пока смена не закрыта.");
    }
    const std::string must = closing ? "Их следует отправить до закрытия ФН."
                                     : "Документы старого ФН должны быть переданы в ОФД до его замены.";
    // An unreadable count is noted only for a replacement, while the closing stays silent. A known
    // count adds a note only when it is above zero.
    if (!preflight.UnsentDocuments) {
        if (!closing) notes.push_back("Число неотправленных в ОФД документов прочитать не удалось. " + must);
    } else if (*preflight.UnsentDocuments > 0) {
        notes.push_back("Не отправлено в ОФД документов: " + std::to_string(*preflight.UnsentDocuments) + ". " + must);
    }
    return notes;
}

bool replacesFn(const std::vector<int64_t>& reasons) {
    return std::find(reasons.begin(), reasons.end(), 1) != reasons.end();
}

FiscalPreview readFiscalPreview(driver::Driver& driver, FiscalOperation operation,
                                const driver::RegistrationRequest& request, const std::vector<int64_t>& reasons) {
    FiscalPreview preview;
    preview.Operation = operation;
    preview.Request = request;
    // A replacement is a re-registration with reason 1, so its preview stores {1} whatever reasons
    // were passed in.
    preview.Reasons = operation == FiscalOperation::FnReplacement ? std::vector<int64_t>{1} : reasons;
    auto serial = readRegisterSerial(driver);
    if (serial.ok()) {
        preview.RegisterSerial = serial.value();
    } else {
        preview.SerialError = serial.error().message();
    }
    // The test uses the reasons argument, not preview.Reasons. A re-registration whose reasons
    // include 1 is treated as a replacement here.
    const bool replacing = operation == FiscalOperation::FnReplacement ||
                           (operation == FiscalOperation::Reregistration && replacesFn(reasons));
    // A registration, a plain re-registration and the shift operations leave Preflight empty, so
    // fiscalQuestion adds no pre-flight notes for them.
    if (replacing || operation == FiscalOperation::FnClosing) preview.Preflight = readClosingPreflight(driver);
    return preview;
}

std::vector<std::string> requestWarnings(const driver::RegistrationRequest& request) {
    std::vector<std::string> warnings;
    for (const InnField& f : kInnFields) {
        const std::string& inn = request.*f.field;
        // An empty INN is skipped. A bad checksum only adds a line and never blocks the operation.
        if (inn.empty() || innControlDigitsFit(inn)) continue;
        warnings.push_back(std::string(f.name) + " " + inn + ": контрольные цифры не сходятся, проверьте номер");
    }
    return warnings;
}

std::string fiscalQuestion(const FiscalPreview& preview) {
    const QuestionHead& head = headOf(preview.Operation);
    std::vector<std::string> facts{head.text};
    facts.push_back("Заводской номер ККТ: " + (preview.SerialError.empty()
                                                   ? preview.RegisterSerial
                                                   : "прочитать не удалось (" + preview.SerialError + ")"));
    if (head.namesRequest) {
        facts.push_back("ИНН: " + preview.Request.Inn);
        facts.push_back("Организация: " + preview.Request.OrgName);
        facts.push_back("РНМ: " + preview.Request.RNM);
    }
    if (head.namesReasons) facts.push_back("Причины: " + reasonsText(preview.Reasons));

    std::vector<std::string> notes;
    if (preview.Preflight) notes = preflightNotes(preview.Operation, *preview.Preflight);
    // INN warnings follow only heads that name the request; the closing and the shift operations
    // carry a default request.
    if (head.namesRequest) {
        for (const std::string& w : warningLines(requestWarnings(preview.Request))) notes.push_back(w);
    }

    std::string text = joinLines(facts);
    // Facts and notes are separated by a blank line, and the final sentence always follows another
    // blank line.
    if (!notes.empty()) text += "\n\n" + joinLines(notes);
    return text + "\n\nЭто необратимая операция!";
}

}  // namespace ts::app
