// The shift operations of the command line besides the Z report: opening a
// shift, closing it with a named cashier, and the X report. Each says what it
// made: the shift's number and, for a fiscal document, its number and fiscal
// sign as far as the register gives them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/fiscal/fiscal_operations.h"
#include "driver/driver.h"

namespace ts::app {

struct ShiftOutcome {
    const char* Headline = "";  // "Смена открыта.", "Смена закрыта.", "X-отчёт напечатан."
    std::optional<int64_t> ShiftNumber;       // when it could be read
    std::optional<int64_t> FdNumber;          // the document's number, for a fiscal document that could be read
    std::string FpNumber;                     // its fiscal sign; empty when there is none or it was unread
    std::optional<OperationFailure> Failure;  // nothing was made (or it is not known whether it was)
    std::vector<std::string> Warnings;        // what could not be read after the operation was done
};

// OpenShift(cashier) sent exactly once (fiscal_once.h), then the document
// and the shift number read back.
ShiftOutcome runShiftOpening(driver::Driver& driver, const std::string& cashier);

// CloseShift(cashier) sent exactly once, then the document and the shift
// number read back. No printed copy: the register prints the report itself.
ShiftOutcome runShiftClosingBy(driver::Driver& driver, const std::string& cashier);

// PrintXReport, then the shift number. The X report is not a fiscal
// document: no number, no sign.
ShiftOutcome runXReport(driver::Driver& driver);

// The headline, "Смена: %d", "ФД: %d", "ФП: %s", one per line without a
// final line break, each present when known; empty after a failure.
std::string shiftOutcomeText(const ShiftOutcome& outcome);

}  // namespace ts::app
