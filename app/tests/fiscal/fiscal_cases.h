// The fiscal operations as the tests meet them: how to bring the simulated
// register where each can run, the run itself, and what any outcome shows.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/fiscal/fiscal_operations.h"
#include "app/fiscal/fiscal_table.h"
#include "app/fiscal/shift_operations.h"
#include "sim/register.h"
#include "testsupport/sample_registration.h"

namespace ts::app::testcases {

// Starts from the sample registration and sets only the re-registration flag and the service mode;
// operations() passes true for re-registration and FN replacement, false for registration.
inline driver::RegistrationRequest filledRequest(bool reregistration = false) {
    driver::RegistrationRequest r = testsupport::sampleRegistration();
    r.IsReregistration = reregistration;
    r.Service = true;
    return r;
}

// What any outcome shows, whichever operation made it.
struct Seen {
    // For registration and FN closing this is whether the outcome carries its document; for shift
    // closing it is the outcome's Closed flag; for shift opening it means no failure.
    bool made = false;
    // Document number and fiscal sign as text, each empty when the outcome has none.
    std::string fd, fp;
    std::optional<OperationFailure> failure;
    std::vector<std::string> warnings;
    // Always false for both shift outcomes, since they make no report.
    bool report = false;
    // The message the user would read: the outcome's own text, or for shift opening the failure
    // message or the text with its warnings.
    std::string text;
};

inline Seen seen(const RegistrationOutcome& o) {
    return {o.Response.has_value(),
            o.Response ? o.Response->FdNumber : "",
            o.Response ? o.Response->FpNumber : "",
            o.Failure,
            o.Warnings,
            o.Report.has_value(),
            outcomeText(o)};
}
// The closing's FD is numeric, so it is turned to text to compare like the registration's string
// number.
inline Seen seen(const CloseFnOutcome& o) {
    return {o.Closed.has_value(),
            o.Closed ? std::to_string(o.Closed->FD) : "",
            o.Closed ? o.Closed->FP : "",
            o.Failure,
            o.Warnings,
            o.Report.has_value(),
            outcomeText(o)};
}
inline Seen seen(const ShiftClosingOutcome& o) {
    return {o.Closed,      o.FdNumber ? std::to_string(*o.FdNumber) : "", o.FpNumber, o.Failure, o.Warnings, false,
            outcomeText(o)};
}
// The outcome's text and its warnings, as the command line prints them.
inline std::string withWarnings(std::string text, const std::vector<std::string>& warnings) {
    // Each warning line goes after a newline, so text "A" with two warnings becomes three lines.
    for (const std::string& line : warningLines(warnings)) text += "\n" + line;
    return text;
}
// The outcome has no document field, so "made" is read off the absence of a failure.
inline Seen seen(const ShiftOutcome& o) {
    return {!o.Failure,
            o.FdNumber ? std::to_string(*o.FdNumber) : "",
            o.FpNumber,
            o.Failure,
            o.Warnings,
            false,
            o.Failure ? o.Failure->Err.message() : withWarnings(shiftOutcomeText(o), o.Warnings)};
}

// The register as the operation needs it, through its own commands.
inline void factory(driver::Driver&, sim::SimRegister& reg) { reg.handle("<MAKE FISCAL='RESET'/>"); }
// Resets the FN, sets the cashier and registers through the driver, so the register is fiscal and
// its last document is the registration.
inline void registered(driver::Driver& d, sim::SimRegister& reg) {
    factory(d, reg);
    ASSERT_FALSE(d.SetCashier("Иванов", ""));
    ASSERT_TRUE(d.Register(filledRequest()).ok());
}
// Builds on registered(), then opens a shift, as shift closing needs.
inline void shiftOpen(driver::Driver& d, sim::SimRegister& reg) {
    registered(d, reg);
    ASSERT_FALSE(d.OpenShift("Иванов"));
}

// One fiscal operation as the tests drive it: prepare brings the register where the operation can
// run, and run performs it and reduces its outcome to a Seen.
struct Operation {
    const char* name;
    FiscalOperation operation;
    bool shiftOpen;  // a shift is open when it starts: a cashier may sell meanwhile
    std::function<void(driver::Driver&, sim::SimRegister&)> prepare;
    std::function<Seen(driver::Driver&)> run;

    // Looks the operation up in the fiscal table, which gives the tests its command start and
    // document type.
    const FiscalOperationInfo& info() const { return fiscalOperationInfo(operation); }
};

// Built once; the chaos test picks entries by position, so [1] re-registration, [4] shift opening
// and [5] shift closing must keep this order.
inline const std::vector<Operation>& operations() {
    static const std::vector<Operation> list{
        {"registration", FiscalOperation::Registration, false, factory,
         [](driver::Driver& d) { return seen(runRegistration(d, filledRequest())); }},
        {"re-registration", FiscalOperation::Reregistration, false, registered,
         [](driver::Driver& d) { return seen(runReregistration(d, filledRequest(true), {4})); }},
        {"FN replacement", FiscalOperation::FnReplacement, false, registered,
         [](driver::Driver& d) { return seen(runFnReplacement(d, filledRequest(true))); }},
        {"FN closing", FiscalOperation::FnClosing, false, registered,
         [](driver::Driver& d) { return seen(runFnClosing(d)); }},
        {"shift opening", FiscalOperation::ShiftOpening, false, registered,
         [](driver::Driver& d) { return seen(runShiftOpening(d, "Петров")); }},
        {"shift closing", FiscalOperation::ShiftClosing, true, shiftOpen,
         [](driver::Driver& d) { return seen(runShiftClosing(d)); }},
    };
    return list;
}

}  // namespace ts::app::testcases
