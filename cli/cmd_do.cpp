// do OPERATION [ARG]: shift, report and printer operations.
#include <iostream>

#include "app/fiscal/fiscal_operations.h"
#include "app/fiscal/shift_operations.h"
#include "cli/commands.h"
#include "cli/item_family.h"

namespace ts::cli {
namespace {

using driver::Driver;
using Args = std::vector<std::string>;

std::function<Result<DeviceStep>(const Args&)> plain(std::function<Error(Driver&)> run) {
    return always([run](Driver& d) { return asNothing(run(d)); });
}

// What a shift operation made, or why it made nothing: warnings go to
// standard error, a document that may or may not exist is its own exit code.
Result<std::string> shiftResult(const app::ShiftOutcome& done) {
    if (done.Failure) {
        const Error& err = done.Failure->Err;
        return done.Failure->Uncertain ? Error(err.message(), kDocumentUncertain) : err;
    }
    for (const std::string& line : app::warningLines(done.Warnings)) std::cerr << line << std::endl;
    return app::shiftOutcomeText(done);
}

std::function<Result<DeviceStep>(const Args&)> withCashier(
    std::function<app::ShiftOutcome(Driver&, const std::string&)> run) {
    return [run](const Args& args) -> Result<DeviceStep> {
        const std::string name = args.empty() ? "" : args[0];
        return DeviceStep([run, name](Driver& d) { return shiftResult(run(d, name)); });
    };
}

std::function<Result<DeviceStep>(const Args&)> withCount(const char* what, int64_t lowest,
                                                         std::function<Error(Driver&, int64_t)> run) {
    return [what, lowest, run](const Args& args) -> Result<DeviceStep> {
        auto n = parseIntegerIn(what, args[0], lowest, INT32_MAX);
        if (!n.ok()) return n.error();
        return DeviceStep([run, n = n.value()](Driver& d) { return asNothing(run(d, n)); });
    };
}

// The Z report exactly once: the shift, its document's number and sign where
// the register gives them; a step that failed after the shift closed is a
// warning on standard error, never the command's failure.
Result<std::string> zReport(Driver& d) {
    const app::ShiftClosingOutcome done = app::runShiftClosing(d);
    if (done.Failure) {
        const Error& err = done.Failure->Err;
        return done.Failure->Uncertain ? Error(err.message(), kDocumentUncertain) : err;
    }
    for (const std::string& line : app::warningLines(done.Warnings)) std::cerr << line << std::endl;
    return app::documentText(done);
}

const std::vector<Item>& doItems() {
    static const std::vector<Item> items{
        {"open-shift", "[КАССИР]", 0, 1, withCashier(app::runShiftOpening)},
        {"close-shift", "[КАССИР]", 0, 1, withCashier(app::runShiftClosingBy)},
        {"x-report", "", 0, 0, always([](Driver& d) { return shiftResult(app::runXReport(d)); })},
        {"z-report", "", 0, 0, always(zReport)},
        {"diagnostics", "", 0, 0, plain([](Driver& d) { return d.PrintDiagnostics(); })},
        {"print-last", "", 0, 0, plain([](Driver& d) { return d.PrintLastDocument(); })},
        {"feed", "N", 1, 1, withCount("N", 0, [](Driver& d, int64_t n) { return d.Feed(n); })},
        {"cut", "", 0, 0, plain([](Driver& d) { return d.Cut(); })},
        {"job", "N", 1, 1, withCount("N", INT32_MIN, [](Driver& d, int64_t n) { return d.DeviceJob(n); })},
        {"reboot", "", 0, 0, plain([](Driver& d) { return d.RebootDevice(); })},
        {"reset-mgm", "", 0, 0, plain([](Driver& d) { return d.ResetMGM(); })},
    };
    return items;
}

}  // namespace

Command doCommand() { return familyCommand({"do", "ОПЕРАЦИЯ [АРГУМЕНТ]", "смена, отчёты, принтер", doItems()}); }

}  // namespace ts::cli
