/*
 * Runs the shift operations and words their outcome. Opening and closing a shift share one helper:
 * it sends the driver command through runFiscalCommandOnce, using that operation's row of the
 * fiscal table, and fills a ShiftOutcome from the document it proved. The X report calls the
 * driver directly because it leaves no fiscal document. After each success the shift number is
 * read back with the outcome's Warnings passed along. shiftOutcomeText then turns a successful
 * outcome into lines.
 */
#include "app/fiscal/shift_operations.h"

#include <functional>

#include "app/fiscal/fiscal_once.h"

namespace ts::app {
namespace {

// One fiscal document made by `command`: exactly once, proved by the FN,
// then the shift number.
ShiftOutcome runShiftDocument(driver::Driver& driver, FiscalOperation operation,
                              const std::function<Error(driver::Driver&)>& command) {
    const FiscalOperationInfo& info = fiscalOperationInfo(operation);
    ShiftOutcome outcome;
    outcome.Headline = info.headline;
    const FiscalCommandFate fate =
        runFiscalCommandOnce(driver, operation, [&command](driver::Driver& d, std::string&) { return command(d); });
    if (!fate.made()) {
        // The failure carries fate.Uncertain, so a caller can tell "not made" apart from "unknown
        // whether made".
        outcome.Failure = OperationFailure{info.failureTitle, fate.Err, fate.Uncertain};
        return outcome;
    }
    outcome.Warnings = fate.Warnings;
    // Reached only when made() held; number and fiscal sign come from the document the fate
    // carries.
    outcome.FdNumber = fate.Document->Number;
    outcome.FpNumber = fate.Document->FiscalSign;
    outcome.ShiftNumber = readShiftNumber(driver, outcome.Warnings);
    return outcome;
}

}  // namespace

ShiftOutcome runShiftOpening(driver::Driver& driver, const std::string& cashier) {
    return runShiftDocument(driver, FiscalOperation::ShiftOpening,
                            [&cashier](driver::Driver& d) { return d.OpenShift(cashier); });
}

ShiftOutcome runShiftClosingBy(driver::Driver& driver, const std::string& cashier) {
    return runShiftDocument(driver, FiscalOperation::ShiftClosing,
                            [&cashier](driver::Driver& d) { return d.CloseShift(cashier); });
}

ShiftOutcome runXReport(driver::Driver& driver) {
    ShiftOutcome outcome;
    outcome.Headline = "X-отчёт напечатан.";
    if (Error err = driver.PrintXReport()) {
        // The third field is false here, unlike the fiscal path that passes fate.Uncertain.
        outcome.Failure = OperationFailure{"Ошибка X-отчёта", err, false};
        return outcome;
    }
    outcome.ShiftNumber = readShiftNumber(driver, outcome.Warnings);
    return outcome;
}

std::string shiftOutcomeText(const ShiftOutcome& outcome) {
    // A failed outcome gives no text at all, not even its headline.
    if (outcome.Failure) return "";
    std::string text = outcome.Headline;
    if (outcome.ShiftNumber) text += "\nСмена: " + std::to_string(*outcome.ShiftNumber);
    if (outcome.FdNumber) text += "\nФД: " + std::to_string(*outcome.FdNumber);
    if (!outcome.FpNumber.empty()) text += "\nФП: " + outcome.FpNumber;
    return text;
}

}  // namespace ts::app
