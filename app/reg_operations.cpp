/*
 * Runs registration, re-registration, FN replacement and fiscal archive closing on the driver, and
 * gathers what their reports need. The three registration kinds share runRegistrationSteps: set
 * the cashier, run the command, then optionally print and build the report from data read back.
 * Failures are placed in the outcome's Failure with a title instead of being returned as errors.
 * readClosingPreflight and closeFnQuestion add notes about an open shift and unsent documents to
 * the closing question.
 */
#include "app/reg_operations.h"

#include <functional>

#include "driver/orvek_driver.h"

namespace ts::app {
namespace {

struct DocumentReport {
    int64_t type;
    const ReportKind& kind;
    const char* title;
};

// Looked up by the current document type; types 1 and 11 share the registration report kind.
const DocumentReport kDocumentReports[] = {
    {1, kReportRegistration, "Отчет о регистрации"},
    {6, kReportCloseFn, "Отчет о закрытии фискального архива"},
    {11, kReportRegistration, "Отчет о перерегистрации"},
};

// A failed read gives 0, which matches no table entry, so the choice becomes the unknown report.
int64_t lastDocumentType(driver::Driver& driver) { return driver.GetCurrentDocumentType().valueOr(0); }

// The steps registration, re-registration and replacement share.
struct RegistrationSteps {
    const char* failureTitle;
    std::function<Result<driver::RegResponse>(driver::Driver&)> command;
    bool report;           // print a copy and build the report
    bool answerOverrides;  // the answer's FD and FP replace those read back
};

RegistrationOutcome runRegistrationSteps(driver::Driver& driver, const RegistrationSteps& steps) {
    RegistrationOutcome outcome;
    // A cashier the device refuses would leave the operation undone without
    // a word; the refusal is shown in the operation's own box instead.
    if (Error err = driver.SetCashier(kRegistrationCashier, "")) {
        outcome.Failure = OperationFailure{steps.failureTitle, err};
        return outcome;
    }
    // The command runs only after the cashier is accepted, and its error is shown under the
    // operation's title.
    auto response = steps.command(driver);
    if (!response.ok()) {
        outcome.Failure = OperationFailure{steps.failureTitle, response.error()};
        return outcome;
    }
    outcome.Response = response.value();
    if (!steps.report) return outcome;

    // The document is made: a printer that fails must not hide its report.
    (void)driver.PrintLastDocument();
    // The type is read after the print, so it refers to the document the command just made.
    const ReportChoice choice = reportChoiceForDocument(lastDocumentType(driver));
    auto data = GetFullRegistrationData(driver);
    if (!data.ok()) {
        outcome.Failure = OperationFailure{"Ошибка", data.error()};
        return outcome;
    }
    // Only non-empty FD and FP values from the answer replace those read back.
    if (steps.answerOverrides) {
        if (!response.value().FdNumber.empty()) data.value().FdNumber = response.value().FdNumber;
        if (!response.value().FpNumber.empty()) data.value().FpNumber = response.value().FpNumber;
    }
    // A report is built only for the registration kind; any other type leaves Report empty but
    // still counts as a success.
    if (choice.Kind == kReportRegistration) outcome.Report = ReportMeta{choice.Kind, choice.Title, data.value(), ""};
    return outcome;
}

}  // namespace

// A linear scan; for example type 6 gives the FN-closing kind with its title, and type 2 gives an
// empty kind.
ReportChoice reportChoiceForDocument(int64_t documentType) {
    for (const DocumentReport& r : kDocumentReports) {
        if (r.type == documentType) return {r.kind, r.title};
    }
    return {"", "Неизвестный отчет"};
}

// Only the registration read is required. If the FN status or version read fails, those fields
// stay as the registration read filled them.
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
    // The dash remains when the document XML or its date cannot be read.
    data.DateTime = "—";
    if (auto xml = driver.GetDocumentXMLFromFN(documentNumber); xml.ok()) {
        if (auto when = driver::ExtractDocDateTime(xml.value()); when.ok()) data.DateTime = when.value();
    }
    return data;
}

RegistrationOutcome runRegistration(driver::Driver& driver, const driver::RegistrationRequest& request) {
    return runRegistrationSteps(driver, {"Ошибка регистрации",
                                         [&](driver::Driver& d) { return d.Register(request); }, true, true});
}

RegistrationOutcome runReregistration(driver::Driver& driver, const driver::RegistrationRequest& request,
                                      const std::vector<int64_t>& reasons) {
    return runRegistrationSteps(driver, {"Ошибка перерегистрации",
                                         [&](driver::Driver& d) { return d.Reregister(request, reasons); }, true,
                                         false});
}

RegistrationOutcome runFnReplacement(driver::Driver& driver, const driver::RegistrationRequest& request) {
    return runRegistrationSteps(driver, {"Ошибка замены ФН",
                                         [&](driver::Driver& d) { return d.Reregister(request, {1}); }, false,
                                         false});
}

std::string fnReplacedText(const driver::RegResponse& response) {
    return "ФН заменен!\nФД: " + response.FdNumber + "\nФП: " + response.FpNumber;
}

CloseFnOutcome runFnClosing(driver::Driver& driver) {
    CloseFnOutcome outcome;
    auto closed = driver.CloseFiscalArchive();
    if (!closed.ok()) {
        outcome.Failure = OperationFailure{"Ошибка", closed.error()};
        return outcome;
    }
    outcome.Closed = closed.value();
    const ReportChoice choice = reportChoiceForDocument(lastDocumentType(driver));
    auto data = GetCloseFnReportData(driver, closed.value().FD, closed.value().FP);
    if (!data.ok()) {
        outcome.Failure = OperationFailure{"Ошибка", data.error()};
        return outcome;
    }
    outcome.Report = ReportMeta{choice.Kind, choice.Title, data.value(), ""};
    return outcome;
}

ClosingPreflight readClosingPreflight(driver::Driver& driver) {
    ClosingPreflight preflight;
    // ShiftOpen is true only for State "1". A failed read leaves it unset, and the question treats
    // unset as closed.
    if (auto shift = driver.GetShiftStatus(); shift.ok()) preflight.ShiftOpen = shift.value().State == "1";
    if (auto ofd = driver.GetOfdExchangeStatus(); ofd.ok()) preflight.UnsentDocuments = ofd.value().Count;
    return preflight;
}

std::string closeFnQuestion(const ClosingPreflight& preflight) {
    std::string text = "Вы действительно хотите закрыть фискальный архив?\nЭто необратимая операция!";
    std::string notes;
    if (preflight.ShiftOpen.value_or(false)) {
        notes += "Смена открыта: ККТ не закроет фискальный архив, пока смена не закрыта.";
    }
    // An unknown unsent count is treated as zero, so no note is added.
    if (preflight.UnsentDocuments.value_or(0) > 0) {
        if (!notes.empty()) notes += "\n";
        notes += "Не отправлено в ОФД документов: " + std::to_string(*preflight.UnsentDocuments) +
                 ". Их следует отправить до закрытия ФН.";
    }
    return notes.empty() ? text : text + "\n\n" + notes;
}

}  // namespace ts::app
