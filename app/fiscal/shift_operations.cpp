#include "app/fiscal/shift_operations.h"

#include <functional>

#include "app/fiscal/fiscal_once.h"

namespace ts::app {
namespace {

// One fiscal document made by `command`: exactly once, then its number and
// sign (from the recovery or the FN's last document) and the shift number.
ShiftOutcome runShiftDocument(driver::Driver& driver, const char* headline,
                              const std::function<Error(driver::Driver&)>& command) {
    ShiftOutcome outcome;
    outcome.Headline = headline;
    const FiscalCommandFate fate = runFiscalCommandOnce(driver, command);
    if (!fate.made()) {
        outcome.Failure = OperationFailure{"Ошибка", fate.Err, fate.Uncertain};
        return outcome;
    }
    outcome.Warnings = fate.Warnings;
    if (std::optional<RecoveredDocument> doc = madeDocument(driver, fate, outcome.Warnings)) {
        outcome.FdNumber = doc->Number;
        outcome.FpNumber = doc->FiscalSign;
    }
    outcome.ShiftNumber = readShiftNumber(driver, outcome.Warnings);
    return outcome;
}

}  // namespace

ShiftOutcome runShiftOpening(driver::Driver& driver, const std::string& cashier) {
    return runShiftDocument(driver, "Смена открыта.", [&cashier](driver::Driver& d) { return d.OpenShift(cashier); });
}

ShiftOutcome runShiftClosingBy(driver::Driver& driver, const std::string& cashier) {
    return runShiftDocument(driver, "Смена закрыта.", [&cashier](driver::Driver& d) { return d.CloseShift(cashier); });
}

ShiftOutcome runXReport(driver::Driver& driver) {
    ShiftOutcome outcome;
    outcome.Headline = "X-отчёт напечатан.";
    if (Error err = driver.PrintXReport()) {
        outcome.Failure = OperationFailure{"Ошибка X-отчёта", err, false};
        return outcome;
    }
    outcome.ShiftNumber = readShiftNumber(driver, outcome.Warnings);
    return outcome;
}

std::string shiftOutcomeText(const ShiftOutcome& outcome) {
    if (outcome.Failure) return "";
    std::string text = outcome.Headline;
    if (outcome.ShiftNumber) text += "\nСмена: " + std::to_string(*outcome.ShiftNumber);
    if (outcome.FdNumber) text += "\nФД: " + std::to_string(*outcome.FdNumber);
    if (!outcome.FpNumber.empty()) text += "\nФП: " + outcome.FpNumber;
    return text;
}

}  // namespace ts::app
