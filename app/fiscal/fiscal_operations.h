// The fiscal operations, each the whole of one background task:
// registration, re-registration, FN replacement, the closing of the fiscal
// archive and the closing of a shift. They only talk to the driver and return
// what the window thread is to show; tallyscope-cli runs the same functions.
// Each sends its command through runFiscalCommandOnce (fiscal_once.h): the
// document numbers and signs they report are the FN's, never only the
// register's answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/fiscal/fiscal_table.h"
#include "app/registration/reports.h"
#include "common/error.h"
#include "driver/driver.h"

namespace ts::app {

// The cashier set before every registration, re-registration, FN replacement
// and shift closing.
inline constexpr const char* kRegistrationCashier = "Администратор";

// The report kind and title for the type of the last fiscal document
// (GetCurrentDocumentType; 0 when it failed): 1 registration, 11
// re-registration, 6 closing, any other type an empty kind.
struct ReportChoice {
    ReportKind Kind;
    std::string Title;
};
ReportChoice reportChoiceForDocument(int64_t documentType);

// The registration data of a report: GetRegistrationData (its failure is the
// result), completed with the FN serial and edition and the device's factory
// number when those queries succeed.
Result<driver::RegData> GetFullRegistrationData(driver::Driver& driver);

// The closing report's data: the registration's RNM, address and place, the
// FN and factory numbers (empty when unread) and the closing document's date
// and time ("—" when it cannot be read).
Result<ReportFnCloseData> GetCloseFnReportData(driver::Driver& driver, int64_t documentNumber,
                                               const std::string& fiscalSign);


// A message box to show: its title and the error whose text it shows. Set
// only when no document was made, or when it is not known whether one was
// (Uncertain: the text tells the engineer to check the register's last
// document before repeating).
struct OperationFailure {
    std::string Title;
    Error Err;
    bool Uncertain = false;
};

// The outcome rule of every fiscal operation: once the register made the
// document, the outcome carries its number and fiscal sign and never a
// Failure; a later step that failed (the print, the report's data, the
// document type) is one line of Warnings, in Russian, without the
// "Предупреждение: " that outcomeText puts before it.
struct RegistrationOutcome {
    FiscalOperation Operation = FiscalOperation::Registration;
    std::optional<driver::RegResponse> Response;  // set once the device made the document
    std::optional<OperationFailure> Failure;      // a box to show ("Ошибка регистрации", ...): no document
    std::vector<std::string> Warnings;
    std::optional<ReportMeta> Report;             // the report to open
};

// "Регистрация": cashier, Register (exactly once, see fiscal_once.h), a
// printed copy, the report. A refused cashier or command is an "Ошибка
// регистрации" box. The FN's FD and FP of the document override those the
// registration data reads back. The report's kind is always "registration"; its title follows
// the last document's type (1 or 11), a type that is neither or cannot be
// read is a warning.
RegistrationOutcome runRegistration(driver::Driver& driver, const driver::RegistrationRequest& request);

// "Перерегистрация": as registration with Reregister and "Ошибка
// перерегистрации"; the report shows the FD and FP read back.
RegistrationOutcome runReregistration(driver::Driver& driver, const driver::RegistrationRequest& request,
                                      const std::vector<int64_t>& reasons);

// "Замена ФН": cashier and Reregister with the reason 1; failures are
// "Ошибка замены ФН" boxes. No print and no report.
RegistrationOutcome runFnReplacement(driver::Driver& driver, const driver::RegistrationRequest& request);

// "ФН заменен!\nФД: %s\nФП: %s", the success box of a replacement.
std::string fnReplacedText(const driver::RegResponse& response);

struct CloseFnOutcome {
    std::optional<driver::CloseFnResult> Closed;  // set once the archive is closed
    std::optional<OperationFailure> Failure;      // an "Ошибка" box: the archive is not closed
    std::vector<std::string> Warnings;            // the report did not print, its data could not be read, ...
    std::optional<ReportMeta> Report;             // always the closing report when its data was read
};

// "Закрытие ФН": CloseFiscalArchive (exactly once), the closing data. A
// report that did not print, a last document other than the closing one and
// unreadable report data are warnings beside the closing document.
CloseFnOutcome runFnClosing(driver::Driver& driver);

struct ShiftClosingOutcome {
    bool Closed = false;                      // the register closed the shift: its Z report exists
    std::optional<int64_t> ShiftNumber;       // the closed shift, when it could be read
    std::optional<int64_t> FdNumber;          // the Z report's document number, when it could be read
    std::string FpNumber;                     // its fiscal sign; empty when it could not be read
    std::optional<OperationFailure> Failure;  // an "Ошибка" box: the shift is not closed
    std::vector<std::string> Warnings;
};

// The Z report: cashier kRegistrationCashier, CloseShift (exactly once), a
// printed copy, then the shift number and the document's number and sign
// where the register gives them. The window's Z-report button and
// `tallyscope-cli do z-report` run it.
ShiftClosingOutcome runShiftClosing(driver::Driver& driver);

// What the engineer reads once the document exists: the headline
// ("Регистрация выполнена.", "ФН заменен!", ...), "ФД: %s", "ФП: %s" and,
// for a shift, "Смена: %d", one per line without a final line break. Empty
// when no document was made.
std::string documentText(const RegistrationOutcome& outcome);
std::string documentText(const CloseFnOutcome& outcome);
std::string documentText(const ShiftClosingOutcome& outcome);

// "Предупреждение: %s", one line per warning.
std::vector<std::string> warningLines(const std::vector<std::string>& warnings);

// The whole text of an outcome, as the window shows it and the command line
// prints it: documentText and the warning lines, or the failure's text when
// no document was made.
std::string outcomeText(const RegistrationOutcome& outcome);
std::string outcomeText(const CloseFnOutcome& outcome);
std::string outcomeText(const ShiftClosingOutcome& outcome);

// What the closing question says beyond its own text: whether a shift is
// open and how many documents the OFD has not received. Each is unknown when
// its query failed.
struct ClosingPreflight {
    std::optional<bool> ShiftOpen;
    std::optional<int64_t> UnsentDocuments;
};
ClosingPreflight readClosingPreflight(driver::Driver& driver);

inline constexpr const char* kConfirmTitle = "Подтверждение";
// The closing question, with a paragraph on an open shift or unsent documents
// when the pre-flight found either.
std::string closeFnQuestion(const ClosingPreflight& preflight);
// The question before an FN replacement.
inline constexpr const char* kReplaceFnQuestion =
    "Вы действительно хотите заменить ФН?\n"
    "ККТ будет перерегистрирована с причиной \"1 - Замена ФН\".\n"
    "Это необратимая операция!";

}  // namespace ts::app
