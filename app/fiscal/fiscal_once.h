// A fiscal command carried out exactly once, its outcome proved by the FN.
//
// The register's answer is a claim; the FN's archive is the proof. The FN is
// marked (its number and last document number) before the command and read
// again after it, whatever the answer was: OK, an error, cut short, lost or
// timed out. The operation made its document when exactly one new document
// of the operation's own type (fiscal_table.h) stands in the FN after the
// mark; documents of other types that appeared meanwhile (a cashier's
// receipt) are named and never taken for it. "Not made" is said only once
// the register has had the link's answer time-out since the command went out
// and the FN's last document number held still; a register that keeps
// changing, or cannot be read, leaves the outcome unknown.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/fiscal/fiscal_table.h"
#include "common/error.h"
#include "driver/driver.h"

namespace ts::app {

// The FN as it stood before a fiscal command.
struct FnMark {
    std::string FnSerial;
    int64_t LastFD = 0;
    bool operator==(const FnMark&) const = default;
};
// An answer without the FN's number or without its last document's number is
// no mark: a number the FN did not give is not a number.
Result<FnMark> markFn(driver::Driver& driver);

// A document of the FN's archive.
struct FnDocument {
    int64_t Number = 0;
    int64_t Type = 0;
    std::string FiscalSign;  // empty when the document has none
};

// How one fiscal command ended, as the FN shows it.
struct FiscalCommandFate {
    std::optional<FnDocument> Document;  // made: the operation's own document, read from the FN
    bool Answered = false;               // the register answered the command without an error
    Error Err;                           // not made, or unknown: the whole text for the engineer
    bool Uncertain = false;              // Err says it is unknown whether the document was made
    std::vector<std::string> Warnings;   // an error answer beside a made document, other documents found, ...

    bool made() const { return Document.has_value(); }
};

// The command to run: one driver call that makes one document. It may fill
// `claim` with what the register said it made ("ФД 5, ФП 123"), quoted when
// the FN contradicts it.
using FiscalCommand = std::function<Error(driver::Driver&, std::string& claim)>;

// Marks the FN, sends `command` once, and lets the FN decide as above. A mark
// that cannot be read stops before the command is sent.
FiscalCommandFate runFiscalCommandOnce(driver::Driver& driver, FiscalOperation operation,
                                       const FiscalCommand& command);

// The number of the register's current shift; nothing, with a warning, when
// it cannot be read.
std::optional<int64_t> readShiftNumber(driver::Driver& driver, std::vector<std::string>& warnings);

// Adds "what: the error's text" to the warnings when `err` is set.
void warnOnError(std::vector<std::string>& warnings, const std::string& what, const Error& err);

// The fiscal sign (tag 1077) of an archive document's XML text; empty when
// the text has none.
std::string documentFiscalSign(const std::string& documentXml);

}  // namespace ts::app
