// A fiscal command carried out exactly once. The FN's last document number is
// read before the command; when the command's answer is lost (the connection
// closed or timed out after the command went out) the link is opened again
// and the number read once more: a number that moved means the register made
// the document, and its number and fiscal sign are read from the FN; a number
// that stayed means nothing was made and the operation may be repeated.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "driver/driver.h"

namespace ts::app {

// The FN as it stood before a fiscal command.
struct FnMark {
    std::string FnSerial;
    int64_t LastFD = 0;
};
Result<FnMark> markFn(driver::Driver& driver);

// A document found in the FN after its command's answer was lost.
struct RecoveredDocument {
    int64_t Number = 0;
    std::string FiscalSign;  // empty when it could not be read (a warning says why)
};

// How one fiscal command ended.
struct FiscalCommandFate {
    bool Answered = false;                       // the register answered: its answer holds the document
    std::optional<RecoveredDocument> Recovered;  // the answer was lost, the FN shows the document
    Error Err;                                   // no document: refused, never sent, or lost and not made
    bool Uncertain = false;                      // Err says it is unknown whether the document was made
    std::vector<std::string> Warnings;           // how a lost answer was settled, a sign that could not be read

    bool made() const { return Answered || Recovered.has_value(); }
};

// Marks the FN, runs `command` (one driver call that makes one document and
// keeps its own answer), and settles a lost answer as above. A mark that
// cannot be read stops before the command is sent.
FiscalCommandFate runFiscalCommandOnce(driver::Driver& driver, const std::function<Error(driver::Driver&)>& command);

// The FN's document `number` with its fiscal sign read from the archive; a
// sign that cannot be read is left empty and a warning says why.
RecoveredDocument readFnDocument(driver::Driver& driver, int64_t number, std::vector<std::string>& warnings);

// The document a made command left: the one found after a lost answer, else
// the FN's last document (for commands whose answer carries no number);
// nothing, with a warning, when the FN cannot be read.
std::optional<RecoveredDocument> madeDocument(driver::Driver& driver, const FiscalCommandFate& fate,
                                              std::vector<std::string>& warnings);

// The number of the register's current shift; nothing, with a warning, when
// it cannot be read.
std::optional<int64_t> readShiftNumber(driver::Driver& driver, std::vector<std::string>& warnings);

// Adds "what: the error's text" to the warnings when `err` is set.
void warnOnError(std::vector<std::string>& warnings, const std::string& what, const Error& err);

// The fiscal sign (tag 1077) of an archive document's XML text; empty when
// the text has none.
std::string documentFiscalSign(const std::string& documentXml);

}  // namespace ts::app
