// The fiscal operations of the registration tab, each the whole of one
// background task: registration, re-registration, FN replacement and the
// closing of the fiscal archive. They only talk to the driver and return what
// the window thread is to show; tallyscope-cli runs the same functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/reports.h"
#include "common/error.h"
#include "driver/driver.h"

namespace ts::app {

// The cashier set before every registration, re-registration and FN replacement.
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

// A message box to show: its title and the error whose text it shows.
struct OperationFailure {
    std::string Title;
    Error Err;
};

struct RegistrationOutcome {
    std::optional<driver::RegResponse> Response;  // set once the device made the document
    std::optional<OperationFailure> Failure;      // a box to show ("Ошибка регистрации", "Ошибка", ...)
    std::optional<ReportMeta> Report;             // the report to open
};

// "Регистрация": cashier, Register, a printed copy, the report. A failed
// cashier or command is a "Ошибка регистрации" box; unreadable report data
// an "Ошибка" box (the document exists then). The answer's FD and FP, when
// present, override those read back. A report opens only for the kind
// "registration".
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
    std::optional<OperationFailure> Failure;      // an "Ошибка" box
    std::optional<ReportMeta> Report;             // opened whatever its kind
};

// "Закрытие ФН": CloseFiscalArchive, the kind from the last document, the
// closing data.
CloseFnOutcome runFnClosing(driver::Driver& driver);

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
