// How every command that makes a fiscal document runs (register, reregister,
// close-fn, do open-shift, close-shift, z-report): without --yes it only
// shows what it would do — the commands as the register would get them and
// the question, with the register's serial number read from it — and exits 2
// having sent nothing that writes. With --yes it runs once; a document made
// exits 0 whatever failed after it (a warning on standard error), so a script
// that retries on failure never makes a second one; none made exits 1, and
// an answer lost beyond recovery exits 5.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/fiscal/fiscal_operations.h"
#include "cli/command.h"
#include "driver/driver.h"

namespace ts::cli {

// What an operation leaves to print: the document (and its report) on
// standard output, the warnings on standard error, and the failure when no
// document was made or it is not known whether one was.
struct FiscalOutput {
    std::string text;
    std::vector<std::string> warnings;  // whole lines, "Предупреждение: ..."
    std::optional<app::OperationFailure> failure;
};

// An outcome's document text (empty when none was made), warnings and failure.
FiscalOutput fiscalOutput(const std::string& document, const std::vector<std::string>& warnings,
                          const std::optional<app::OperationFailure>& failure);

struct FiscalCommand {
    // The commands that write, as the register will get them, in order.
    std::vector<std::string> deviceCommands;
    // The question the preview asks, read from the register; a read that
    // failed is part of its text, never the preview's failure.
    std::function<std::string(driver::Driver&)> question;
    // Findings printed on standard error before it runs.
    std::vector<std::string> notes;
    std::function<FiscalOutput(driver::Driver&)> run;
};

// Connects and runs `command`, or only shows it when not `confirmed`.
int runFiscal(Context& ctx, bool confirmed, const FiscalCommand& command);

// The lines that --help and help COMMAND print under a command that makes a
// fiscal document: --yes and the exit codes.
std::vector<std::string> fiscalExitNotes();

}  // namespace ts::cli
