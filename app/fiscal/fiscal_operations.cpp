/*
 * Runs each fiscal operation as one driver task and turns its outcome into the text the engineer
 * reads. Registration, re-registration and FN replacement share runRegistrationSteps, while FN
 * closing and shift closing have their own paths. All five send their single command through
 * runFiscalCommandOnce and report the number and sign of the FN's document it returns; the
 * register's own answer is used only for warnings. Once the document exists, the print, the report
 * title and the report data can add warnings but never a Failure. documentText, warningLines and
 * fullText build the shown text, and readClosingPreflight with closeFnQuestion prepare the
 * confirmation before closing.
 */
#include "app/fiscal/fiscal_operations.h"

#include <functional>

#include "app/fiscal/fiscal_once.h"
#include "app/registration/fiscal_question.h"
#include "driver/orvek_driver.h"

namespace ts::app {
namespace {

// One row of kDocumentReports: an FN document type, the report kind it opens and that report's
// title.
struct DocumentReport {
    int64_t type;
    const ReportKind& kind;
    const char* title;
};

// Types 1 and 11 share the registration kind, so reportTitle treats either one as matching a
// registration-kind operation and takes the found document's own title.
const DocumentReport kDocumentReports[] = {
    {1, kReportRegistration, "Отчет о регистрации"},
    {6, kReportCloseFn, "Отчет о закрытии фискального архива"},
    {11, kReportRegistration, "Отчет о перерегистрации"},
};

// Three lines with no final break, e.g. headline, "ФД: 5", "ФП: 123"; an empty fd or fp still
// keeps its labelled line.
std::string documentLines(const char* headline, const std::string& fd, const std::string& fp) {
    return std::string(headline) + "\nФД: " + fd + "\nФП: " + fp;
}

// The report's title: the last document's, when it is of the operation's
// kind; the operation's own otherwise, with a warning naming what was found.
std::string reportTitle(driver::Driver& driver, FiscalOperation operation, std::vector<std::string>& warnings) {
    // The operation's own type and title are the fallback whenever the FN's last type is
    // unreadable or of another kind.
    const int64_t expected = fiscalOperationInfo(operation).documentType;
    const ReportChoice own = reportChoiceForDocument(expected);
    auto type = driver.GetCurrentDocumentType();
    if (!type.ok()) {
        warnOnError(warnings, "тип последнего документа ФН прочитать не удалось", type.error());
        return own.Title;
    }
    // Kinds are compared, not types: if the operation's own type maps to the registration kind and
    // the last document is type 11, the kinds match and "Отчет о перерегистрации" is returned with
    // no warning; an unlisted type has an empty kind and so always warns.
    const ReportChoice found = reportChoiceForDocument(type.value());
    if (found.Kind == own.Kind) return found.Title;
    warnings.push_back("последний документ ФН имеет тип " + std::to_string(type.value()) + " вместо " +
                       std::to_string(expected) + "; отчёт построен по данным ККТ");
    return own.Title;
}

// The register's answer named a document the FN does not show as the
// operation's: the FN's is the one reported, the answer is told beside it.
void warnOnClaim(std::vector<std::string>& warnings, const std::string& fd, const std::string& fp,
                 const FnDocument& document) {
    // An empty part of the claim, or an FN document without a sign, counts as agreeing: claim
    // "5"/"123" against document 5 with no sign warns nothing, while the same claim against
    // document 6 quotes both.
    const bool sameNumber = fd.empty() || fd == std::to_string(document.Number);
    const bool sameSign = fp.empty() || document.FiscalSign.empty() || fp == document.FiscalSign;
    if (sameNumber && sameSign) return;
    warnings.push_back("ККТ ответила ФД " + fd + ", ФП " + fp + ", а в ФН документ № " +
                       std::to_string(document.Number) + " с ФП " + document.FiscalSign + "; показан документ ФН");
}

// A failed reprint of the last document is only a warning, since the document already exists.
void printCopy(driver::Driver& driver, std::vector<std::string>& warnings) {
    warnOnError(warnings, "отчёт не напечатан", driver.PrintLastDocument());
}

// The steps registration, re-registration and replacement share.
struct RegistrationSteps {
    FiscalOperation operation;
    // Gives back the register's answer; runRegistrationSteps wraps it as the FiscalCommand and
    // keeps a successful answer for warnOnClaim.
    std::function<Result<driver::RegResponse>(driver::Driver&)> command;
    bool report;           // print a copy and build the report
    bool answerOverrides;  // the answer's FD and FP replace those read back
};

// The cashier is set before the FN is marked, so a refused cashier ends with a failure box and no
// command sent; after that, the FN's verdict alone decides between a failure and a made document.
RegistrationOutcome runRegistrationSteps(driver::Driver& driver, const RegistrationSteps& steps) {
    RegistrationOutcome outcome;
    outcome.Operation = steps.operation;
    const char* failureTitle = fiscalOperationInfo(steps.operation).failureTitle;
    // A cashier the device refuses would leave the operation undone without
    // a word; the refusal is shown in the operation's own box instead.
    if (Error err = driver.SetCashier(kRegistrationCashier, "")) {
        outcome.Failure = OperationFailure{failureTitle, err};
        return outcome;
    }
    // Written only when the command returned a response; the answer is read only when
    // fate.Answered, so an empty answer from a failed or lost command is never compared.
    driver::RegResponse answer;
    const FiscalCommandFate fate =
        runFiscalCommandOnce(driver, steps.operation, [&](driver::Driver& d, std::string& claim) {
            auto response = steps.command(d);
            if (!response.ok()) return response.error();
            answer = response.value();
            claim = "ФД " + answer.FdNumber + ", ФП " + answer.FpNumber;
            return Error();
        });
    // Not made or unknown: the error and its Uncertain flag go into the failure box and nothing
    // from the answer is reported.
    if (!fate.made()) {
        outcome.Failure = OperationFailure{failureTitle, fate.Err, fate.Uncertain};
        return outcome;
    }
    // The FN's document is the proof; an answer naming another one is told.
    outcome.Response = driver::RegResponse{std::to_string(fate.Document->Number), fate.Document->FiscalSign};
    // The fate's own warnings (other documents found, an error answer) come first; a disagreeing
    // claim is appended after them.
    outcome.Warnings = fate.Warnings;
    if (fate.Answered) warnOnClaim(outcome.Warnings, answer.FdNumber, answer.FpNumber, *fate.Document);
    // FN replacement ends here: no printed copy and no report.
    if (!steps.report) return outcome;

    // The document is made: whatever fails from here on is told beside it.
    printCopy(driver, outcome.Warnings);
    const std::string title = reportTitle(driver, steps.operation, outcome.Warnings);
    auto data = GetFullRegistrationData(driver);
    // Without the data there is no report, but the Response and the warnings still go back.
    if (!data.ok()) {
        warnOnError(outcome.Warnings, "данные отчёта прочитать не удалось", data.error());
        return outcome;
    }
    if (steps.answerOverrides) {
        // Response holds the FN's number (std::to_string, never empty) and sign, so FD always
        // replaces the read-back value and FP does so only when the FN's document has a sign.
        if (!outcome.Response->FdNumber.empty()) data.value().FdNumber = outcome.Response->FdNumber;
        if (!outcome.Response->FpNumber.empty()) data.value().FpNumber = outcome.Response->FpNumber;
    }
    // The kind is always registration, whichever title reportTitle chose.
    outcome.Report = ReportMeta{kReportRegistration, title, data.value(), ""};
    return outcome;
}

// A failure shows only its error text; otherwise the document text is followed by each
// "Предупреждение: " line, each on a new line.
template <class Outcome>
std::string fullText(const Outcome& outcome) {
    if (outcome.Failure) return outcome.Failure->Err.message();
    std::string text = documentText(outcome);
    for (const std::string& line : warningLines(outcome.Warnings)) text += "\n" + line;
    return text;
}

}  // namespace

// No row matches a type of 0 or any unlisted type, giving an empty kind and "Неизвестный отчет".
ReportChoice reportChoiceForDocument(int64_t documentType) {
    for (const DocumentReport& r : kDocumentReports) {
        if (r.type == documentType) return {r.kind, r.title};
    }
    return {"", "Неизвестный отчет"};
}

// Only a failed GetRegistrationData fails the result; a failed FN status or version query leaves
// those fields as GetRegistrationData returned them.
Result<driver::RegData> GetFullRegistrationData(driver::Driver& driver) {
    auto data = driver.GetRegistrationData();
    if (!data.ok()) return data;
    if (auto fn = driver.GetFnStatus(); fn.ok()) {
        data.value().FnSerial = fn.value().Serial;
        data.value().FnEdition = fn.value().Edition;
    }
    if (auto version = driver.GetVersion(); version.ok()) data.value().PrinterSerial = version.value().Serial;
    return data;
}

Result<ReportFnCloseData> GetCloseFnReportData(driver::Driver& driver, int64_t documentNumber,
                                               const std::string& fiscalSign) {
    auto reg = driver.GetRegistrationData();
    if (!reg.ok()) return reg.error();
    ReportFnCloseData data;
    data.FP = fiscalSign;
    data.FD = documentNumber;
    data.RNM = reg.value().RNM;
    data.Address = reg.value().Address;
    data.Place = reg.value().Place;
    if (auto fn = driver.GetFnStatus(); fn.ok()) data.FNNumber = fn.value().Serial;
    if (auto version = driver.GetVersion(); version.ok()) data.KKTNumber = version.value().Serial;
    data.DateTime = "—";
    // The date stays "—" unless both the archive XML and the date extracted from it can be read.
    if (auto xml = driver.GetDocumentXMLFromFN(documentNumber); xml.ok()) {
        if (auto when = driver::ExtractDocDateTime(xml.value()); when.ok()) data.DateTime = when.value();
    }
    return data;
}

// Report and override: the registration report shows the FN's FD and FP in place of those read
// back.
RegistrationOutcome runRegistration(driver::Driver& driver, const driver::RegistrationRequest& request) {
    return runRegistrationSteps(driver, {FiscalOperation::Registration,
                                         [&](driver::Driver& d) { return d.Register(request); }, true, true});
}

// Report without override: the re-registration report keeps the FD and FP read back from the
// register.
RegistrationOutcome runReregistration(driver::Driver& driver, const driver::RegistrationRequest& request,
                                      const std::vector<int64_t>& reasons) {
    return runRegistrationSteps(driver, {FiscalOperation::Reregistration,
                                         [&](driver::Driver& d) { return d.Reregister(request, reasons); }, true,
                                         false});
}

// Reason 1 only, no report and no override.
RegistrationOutcome runFnReplacement(driver::Driver& driver, const driver::RegistrationRequest& request) {
    return runRegistrationSteps(driver, {FiscalOperation::FnReplacement,
                                         [&](driver::Driver& d) { return d.Reregister(request, {1}); }, false,
                                         false});
}

std::string fnReplacedText(const driver::RegResponse& response) {
    return documentLines(fiscalOperationInfo(FiscalOperation::FnReplacement).headline, response.FdNumber, response.FpNumber);
}

CloseFnOutcome runFnClosing(driver::Driver& driver) {
    CloseFnOutcome outcome;
    // Filled only by a successful CloseFiscalArchive; read only when fate.Answered.
    driver::CloseFnResult answer;
    const FiscalCommandFate fate =
        runFiscalCommandOnce(driver, FiscalOperation::FnClosing, [&](driver::Driver& d, std::string& claim) {
            auto closed = d.CloseFiscalArchive();
            if (!closed.ok()) return closed.error();
            answer = closed.value();
            claim = "ФД " + std::to_string(answer.FD) + ", ФП " + answer.FP;
            return Error();
        });
    if (!fate.made()) {
        outcome.Failure =
            OperationFailure{fiscalOperationInfo(FiscalOperation::FnClosing).failureTitle, fate.Err, fate.Uncertain};
        return outcome;
    }
    outcome.Warnings = fate.Warnings;
    // Closed carries the FN's number and sign, so the report below uses them rather than the
    // answer's.
    outcome.Closed = driver::CloseFnResult{fate.Document->Number, fate.Document->FiscalSign, ""};
    // With an answer, its PrintFailure reports on the print the driver already made; without one
    // there is no such report, so a copy of the last document is printed here.
    if (fate.Answered) {
        warnOnClaim(outcome.Warnings, std::to_string(answer.FD), answer.FP, *fate.Document);
        // The driver printed the report right after the answer.
        if (!answer.PrintFailure.empty()) outcome.Warnings.push_back(answer.PrintFailure);
    } else {
        printCopy(driver, outcome.Warnings);
    }
    const std::string title = reportTitle(driver, FiscalOperation::FnClosing, outcome.Warnings);
    auto data = GetCloseFnReportData(driver, outcome.Closed->FD, outcome.Closed->FP);
    if (!data.ok()) {
        warnOnError(outcome.Warnings, "данные отчёта прочитать не удалось", data.error());
        return outcome;
    }
    outcome.Report = ReportMeta{kReportCloseFn, title, data.value(), ""};
    return outcome;
}

ShiftClosingOutcome runShiftClosing(driver::Driver& driver) {
    ShiftClosingOutcome outcome;
    const FiscalCommandFate fate = runFiscalCommandOnce(
        driver, FiscalOperation::ShiftClosing,
        [](driver::Driver& d, std::string&) { return d.CloseShift(kRegistrationCashier); });
    if (!fate.made()) {
        outcome.Failure =
            OperationFailure{fiscalOperationInfo(FiscalOperation::ShiftClosing).failureTitle, fate.Err, fate.Uncertain};
        return outcome;
    }
    outcome.Closed = true;
    outcome.Warnings = fate.Warnings;
    outcome.FdNumber = fate.Document->Number;
    outcome.FpNumber = fate.Document->FiscalSign;
    printCopy(driver, outcome.Warnings);
    // Read after the copy is printed; an unreadable number only adds a warning and leaves
    // ShiftNumber empty.
    outcome.ShiftNumber = readShiftNumber(driver, outcome.Warnings);
    return outcome;
}

std::string documentText(const RegistrationOutcome& outcome) {
    if (!outcome.Response) return "";
    return documentLines(fiscalOperationInfo(outcome.Operation).headline, outcome.Response->FdNumber, outcome.Response->FpNumber);
}

std::string documentText(const CloseFnOutcome& outcome) {
    if (!outcome.Closed) return "";
    return documentLines(fiscalOperationInfo(FiscalOperation::FnClosing).headline, std::to_string(outcome.Closed->FD),
                         outcome.Closed->FP);
}

// Each part is added only when known, so a shift closed with nothing readable shows just the
// headline.
std::string documentText(const ShiftClosingOutcome& outcome) {
    if (!outcome.Closed) return "";
    std::string text = fiscalOperationInfo(FiscalOperation::ShiftClosing).headline;
    if (outcome.ShiftNumber) text += "\nСмена: " + std::to_string(*outcome.ShiftNumber);
    if (outcome.FdNumber) text += "\nФД: " + std::to_string(*outcome.FdNumber);
    if (!outcome.FpNumber.empty()) text += "\nФП: " + outcome.FpNumber;
    return text;
}

std::vector<std::string> warningLines(const std::vector<std::string>& warnings) {
    std::vector<std::string> lines;
    for (const std::string& w : warnings) lines.push_back("Предупреждение: " + w);
    return lines;
}

std::string outcomeText(const RegistrationOutcome& outcome) { return fullText(outcome); }
std::string outcomeText(const CloseFnOutcome& outcome) { return fullText(outcome); }
std::string outcomeText(const ShiftClosingOutcome& outcome) { return fullText(outcome); }

ClosingPreflight readClosingPreflight(driver::Driver& driver) {
    ClosingPreflight preflight;
    // ShiftOpen is true only for state "1"; a failed query leaves either field empty, i.e.
    // unknown.
    if (auto shift = driver.GetShiftStatus(); shift.ok()) preflight.ShiftOpen = shift.value().State == "1";
    if (auto ofd = driver.GetOfdExchangeStatus(); ofd.ok()) preflight.UnsentDocuments = ofd.value().Count;
    return preflight;
}

std::string closeFnQuestion(const ClosingPreflight& preflight) {
    std::string text = "Вы действительно хотите закрыть фискальный архив?\nЭто необратимая операция!";
    const std::vector<std::string> notes = preflightNotes(FiscalOperation::FnClosing, preflight);
    // The first note follows a blank line, the rest one line each: two notes give question,
    // "\n\n", note 1, "\n", note 2.
    for (size_t i = 0; i < notes.size(); ++i) text += (i == 0 ? "\n\n" : "\n") + notes[i];
    return text;
}

}  // namespace ts::app
