// A fiscal operation of the window, from the click to its outcome. From the
// click the connection waits for it (the connection bar says what runs), and
// its result reaches the engineer whichever register is connected when it
// comes: one line naming the register by its factory number in the log panel
// and, when the document was made or it is unknown whether it was, a message
// box. The page it started from is told only while that register is still
// the connected one, so another register's page is never painted with it.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/fiscal/fiscal_operations.h"
#include "app/fiscal/fiscal_result_line.h"
#include "gui/window/window_context.h"

namespace ts::gui {

// The register an operation runs on, named as it identified itself when
// connecting, and the operation's hold.
struct FiscalStart {
    DeviceSession session;
    ExclusiveHold hold;
    explicit operator bool() const { return session && hold; }
};

// "Регистрация", "Z-отчёт": the operation as the log names it when a second
// start is refused.
std::string fiscalOperationName(app::FiscalOperation operation);

// "Идёт регистрация ККТ 0493001234 — дождитесь её завершения.": why the
// connection waits.
std::string fiscalRunningText(app::FiscalOperation operation, const std::string& serial);

// Window thread, at the click: the connected register and the hold of
// `operation`; empty after the "Нет подключения к ККТ" box, or the log line
// that another operation runs.
FiscalStart beginFiscal(WindowContext& ctx, app::FiscalOperation operation);

// What the boxes need of an outcome, whichever kind it is.
struct FiscalTelling {
    bool made = false;                             // the register made the document
    std::optional<app::OperationFailure> failure;  // none made, or not known whether
    std::string text;                              // app::outcomeText
    bool warned = false;                           // a step after the document failed
    bool reportFollows = false;                    // the page opens the document's report
};

// Window thread: the box of an outcome. A made document is an "Успех" box
// (left to the report when the page opens one and nothing failed after it),
// an unknown one its failure box; a document not made is a failure box only
// while its register is connected (`current`). Away from its register the
// text begins with that register's factory number.
void tellFiscalOutcome(Dialogs& dialogs, const std::string& serial, bool current, const FiscalTelling& telling);

// Any thread: the result line in the log panel, and the warnings after it.
void logFiscalResult(const std::string& line, const std::vector<std::string>& warnings);

template <class Outcome>
FiscalTelling fiscalTelling(const Outcome& outcome) {
    FiscalTelling t;
    t.made = !app::documentText(outcome).empty();
    t.failure = outcome.Failure;
    t.text = app::outcomeText(outcome);
    t.warned = !outcome.Warnings.empty();
    if constexpr (requires { outcome.Report; }) t.reportFollows = outcome.Report.has_value();
    return t;
}

// Runs `work(driver)` → Outcome on the register of `start`, writes its result
// line to the log from the task itself (kept even when the window closes
// meanwhile), then on the window thread shows its box and calls
// `onPage(outcome)` while the register is still connected. The hold of
// `start` lasts until then.
template <class Work, class OnPage>
void runFiscal(WindowContext& ctx, FiscalStart start, Work work, OnPage onPage) {
    using Outcome = std::invoke_result_t<Work&, driver::Driver&>;
    const std::string serial = start.session.serial;
    ctx.runFiscalOn(
        start.session,
        [serial, work = std::move(work)](driver::Driver& device) mutable {
            Outcome outcome = work(device);
            logFiscalResult(app::fiscalResultLine(serial, outcome), outcome.Warnings);
            return outcome;
        },
        [&ctx, serial, onPage = std::move(onPage)](const Outcome& outcome, bool current) mutable {
            tellFiscalOutcome(ctx.dialogs(), serial, current, fiscalTelling(outcome));
            if (current) onPage(outcome);
        },
        std::move(start.hold));
}

}  // namespace ts::gui
