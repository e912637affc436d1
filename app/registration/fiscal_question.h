// The question before a fiscal operation (the window) and its preview (the
// command line without --yes): what will be written, to which register, and
// what the pre-flight found. The serial number is the register's own, read
// from it, never the form's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/fiscal/fiscal_operations.h"
#include "common/error.h"
#include "driver/driver.h"

namespace ts::app {

// The register's factory number (GetVersion's serial).
Result<std::string> readRegisterSerial(driver::Driver& driver);

// True when the reasons include 1, a new FN: the old FN's documents must
// reach the OFD before it goes.
bool replacesFn(const std::vector<int64_t>& reasons);

// What the question names.
struct FiscalPreview {
    FiscalOperation Operation = FiscalOperation::Registration;
    std::string RegisterSerial;                 // read from the register
    std::string SerialError;                    // why it could not be read; empty when it was
    driver::RegistrationRequest Request;        // not for the closing
    std::vector<int64_t> Reasons;               // re-registration; {1} for an FN replacement
    std::optional<ClosingPreflight> Preflight;  // the closing and an FN replacement
};

// Reads the register's serial number and, for the closing and for a
// re-registration with reason 1 (FN replacement included), the shift and the
// unsent documents. Read failures are part of the preview, never its failure.
FiscalPreview readFiscalPreview(driver::Driver& driver, FiscalOperation operation,
                                const driver::RegistrationRequest& request = {},
                                const std::vector<int64_t>& reasons = {});

// The question, line by line: what will be done ("Выполнить регистрацию
// ККТ?"), the register's serial number, the INN, the organisation, the RNM,
// the reasons with their names, the pre-flight's findings (an open shift,
// unsent documents that must reach the OFD before the FN is replaced or
// closed), the request's warnings, and "Это необратимая операция!".
std::string fiscalQuestion(const FiscalPreview& preview);

// The pre-flight's findings for the closing or an FN replacement, one line
// each: an open shift, documents the OFD has not received (for a replacement
// also when their count could not be read).
std::vector<std::string> preflightNotes(FiscalOperation operation, const ClosingPreflight& preflight);

// Findings on a request that do not stop it: an INN (the user's, the OFD's)
// whose control digits do not fit. Test registers use such INNs.
std::vector<std::string> requestWarnings(const driver::RegistrationRequest& request);

}  // namespace ts::app
