// do OPERATION [ARG] [--yes]: shift, report and printer operations. Those
// that make a fiscal document run only with --yes (cli/fiscal_run.h).
#include <iostream>

#include "app/fiscal/fiscal_operations.h"
#include "app/fiscal/shift_operations.h"
#include "cli/commands.h"
#include "cli/item_family.h"
#include "cli/shift_question.h"
#include "driver/orvek_driver.h"

namespace ts::cli {
namespace {

using driver::Driver;
using Args = std::vector<std::string>;

std::function<Result<DeviceStep>(const Args&)> plain(std::function<Error(Driver&)> run) {
    return always([run](Driver& d) { return asNothing(run(d)); });
}

// The X report, or why it was not printed; warnings go to standard error.
Result<std::string> xReport(Driver& d) {
    const app::ShiftOutcome done = app::runXReport(d);
    if (done.Failure) return done.Failure->Err;
    for (const std::string& line : app::warningLines(done.Warnings)) std::cerr << line << std::endl;
    return app::shiftOutcomeText(done);
}

std::function<Result<DeviceStep>(const Args&)> withCount(const char* what, int64_t lowest,
                                                         std::function<Error(Driver&, int64_t)> run) {
    return [what, lowest, run](const Args& args) -> Result<DeviceStep> {
        auto n = parseIntegerIn(what, args[0], lowest, INT32_MAX);
        if (!n.ok()) return n.error();
        return DeviceStep([run, n = n.value()](Driver& d) { return asNothing(run(d, n)); });
    };
}

// A shift document with the cashier named on the command line (none: the
// register keeps its own): the shift and the document it made.
std::function<Result<FiscalCommand>(const Args&)> shiftDocument(
    ShiftDocument document, std::vector<std::string> (*commands)(const std::string&),
    app::ShiftOutcome (*run)(Driver&, const std::string&)) {
    return [=](const Args& args) -> Result<FiscalCommand> {
        const std::string cashier = args.empty() ? "" : args[0];
        return FiscalCommand{commands(cashier),
                             [=](Driver& d) { return shiftQuestion(d, document, cashier); },
                             {},
                             [=](Driver& d) {
                                 const app::ShiftOutcome done = run(d, cashier);
                                 return fiscalOutput(app::shiftOutcomeText(done), done.Warnings, done.Failure);
                             }};
    };
}

// The Z report exactly once, closed as the window closes it (the cashier
// "Администратор", a printed copy): the shift, its document's number and sign
// where the register gives them.
Result<FiscalCommand> zReport(const Args&) {
    const std::string cashier = app::kRegistrationCashier;
    return FiscalCommand{driver::shiftClosingCommands(cashier),
                         [cashier](Driver& d) { return shiftQuestion(d, ShiftDocument::Closing, cashier); },
                         {},
                         [](Driver& d) {
                             const app::ShiftClosingOutcome done = app::runShiftClosing(d);
                             return fiscalOutput(app::documentText(done), done.Warnings, done.Failure);
                         }};
}

const std::vector<Item>& doItems() {
    static const std::vector<Item> items{
        {"open-shift", "[КАССИР]", 0, 1, {},
         shiftDocument(ShiftDocument::Opening, driver::shiftOpeningCommands, app::runShiftOpening)},
        {"close-shift", "[КАССИР]", 0, 1, {},
         shiftDocument(ShiftDocument::Closing, driver::shiftClosingCommands, app::runShiftClosingBy)},
        {"x-report", "", 0, 0, always(xReport)},
        {"z-report", "", 0, 0, {}, zReport},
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

// The items that make a fiscal document, named in the notes.
std::string fiscalItemNames() {
    std::string names;
    for (const Item& item : doItems()) {
        if (item.prepareFiscal) names += (names.empty() ? "" : ", ") + item.name;
    }
    return names;
}

}  // namespace

Command doCommand() {
    std::vector<std::string> notes{fiscalItemNames() + " делают фискальный документ (прочие операции --yes пропускают):"};
    for (const std::string& line : fiscalExitNotes()) notes.push_back(line);
    notes.push_back("КАССИР, который начинается с «-», пишут после --: do open-shift --yes -- -Петров");
    return familyCommand({"do", "ОПЕРАЦИЯ [АРГУМЕНТ] [--yes]", "смена, отчёты, принтер", doItems(), true, notes});
}

}  // namespace ts::cli
