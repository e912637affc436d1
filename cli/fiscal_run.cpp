/*
 * Runs a prepared FiscalCommand on a connected register. Without confirmation it prints the device
 * commands and the question, sends nothing that writes, and exits with kExitUsage. With
 * confirmation it prints the notes, runs the command, disconnects, then prints the document, the
 * warnings and any failure's exit code. fiscalOutput packs an operation's outcome into the form
 * runFiscal prints. fiscalExitNotes gives the help lines for those codes.
 */
#include "cli/fiscal_run.h"

#include "cli/yes_option.h"

namespace ts::cli {
namespace {

// The failure's error, tagged when it is not known whether the document exists.
Error uncertainTagged(const app::OperationFailure& failure) {
    // An Uncertain failure keeps its message but gets the kDocumentUncertain tag, which
    // Context::fail turns into kExitUncertain; any other failure passes unchanged.
    return failure.Uncertain ? Error(failure.Err.message(), kDocumentUncertain) : failure.Err;
}

int preview(Context& ctx, driver::Driver& device, const FiscalCommand& command) {
    for (const std::string& text : command.deviceCommands) ctx.out << "Команда ККТ: " << text << "\n";
    ctx.out << "\n" << command.question(device) << "\n";
    ctx.err << "Ничего не сделано: для выполнения добавьте " << kYesOption << "\n";
    return kExitUsage;
}

}  // namespace

FiscalOutput fiscalOutput(const std::string& document, const std::vector<std::string>& warnings,
                          const std::optional<app::OperationFailure>& failure) {
    FiscalOutput out;
    // An empty document leaves text empty, so not even a newline reaches standard output.
    if (!document.empty()) out.text = document + "\n";
    out.warnings = app::warningLines(warnings);
    out.failure = failure;
    return out;
}

int runFiscal(Context& ctx, bool confirmed, const FiscalCommand& command) {
    auto device = ctx.connect();
    if (!device.ok()) return ctx.fail(device.error());
    if (!confirmed) {
        const int code = preview(ctx, *device.value(), command);
        (void)device.value()->Disconnect();  // reading only; the preview is what counts
        return code;
    }
    for (const std::string& line : command.notes) ctx.err << line << "\n";
    const FiscalOutput out = command.run(*device.value());
    // The operation's own outcome is what counts; a failed close has nothing to add.
    (void)device.value()->Disconnect();
    ctx.out << out.text;
    for (const std::string& line : out.warnings) ctx.err << line << "\n";
    if (!out.failure) return kExitOk;
    return ctx.fail(uncertainTagged(*out.failure));
}

std::vector<std::string> fiscalExitNotes() {
    return {"без " + std::string(kYesOption) + " только показать (код 2); код выхода 0 — документ сделан, 1 — не сделан,",
            "5 — неизвестно, сделан ли: проверьте последний документ ККТ, прежде чем повторять"};
}

}  // namespace ts::cli
