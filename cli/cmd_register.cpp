// register, reregister, close-fn: the fiscal operations of the registration
// tab, run the same way. Without --yes they only show what they would do: the
// command as the register would get it and the question the window asks.
// Once the device has made the document its number and fiscal sign print and
// the command exits 0, whatever failed after it (a warning on standard
// error): a script that retries on failure never makes a second document.
#include "app/registration/fiscal_question.h"
#include "app/registration/reg_form_checks.h"
#include "app/fiscal/fiscal_operations.h"
#include "cli/commands.h"
#include "cli/item_table.h"

namespace ts::cli {
namespace {

constexpr const char* kYes = "--yes";

// The arguments without --yes, and whether it was given.
struct Arguments {
    std::vector<std::string> rest;
    bool confirmed = false;
};

Arguments takeYes(const std::vector<std::string>& args) {
    Arguments a;
    for (const std::string& arg : args) {
        if (arg == kYes) {
            a.confirmed = true;
        } else {
            a.rest.push_back(arg);
        }
    }
    return a;
}

// The request file, checked as the window checks its form: nothing reaches
// the register before it passes.
Result<driver::RegistrationRequest> readRequest(const std::string& path) {
    auto input = readJsonFile(path);
    if (!input.ok()) return input.error();
    auto request = recordArgument<driver::RegistrationRequest>(path, input.value());
    if (!request.ok()) return request;
    if (Error err = app::checkRegistrationRequest(request.value())) return Error::wrap(path, err);
    return request;
}

// What an operation leaves to print: the document and its report on standard
// output, the warnings on standard error, and the failure when no document
// was made.
struct FiscalOutput {
    std::string text;
    std::vector<std::string> warnings;
    std::optional<app::OperationFailure> failure;
};

// The failure's error, tagged when it is not known whether the document exists.
Error uncertainTagged(const app::OperationFailure& failure) {
    return failure.Uncertain ? Error(failure.Err.message(), kDocumentUncertain) : failure.Err;
}

template <class Outcome>
FiscalOutput outputOf(const Outcome& done) {
    FiscalOutput out;
    out.failure = done.Failure;
    const std::string document = app::documentText(done);
    if (!document.empty()) out.text = document + "\n";
    out.warnings = app::warningLines(done.Warnings);
    if (done.Report) {
        auto report = app::buildFormattedReportText(*done.Report);
        if (report.ok()) {
            out.text += "\n" + report.value();
        } else {
            out.warnings.push_back("Предупреждение: отчёт построить не удалось: " + report.error().message());
        }
    }
    return out;
}

// One fiscal operation: what it will do and how to run it.
struct FiscalCommand {
    app::FiscalOperation operation;
    std::string deviceCommand;  // as the register will get it
    driver::RegistrationRequest request;
    std::vector<int64_t> reasons;
    std::function<FiscalOutput(driver::Driver&)> run;
};

int preview(Context& ctx, driver::Driver& device, const FiscalCommand& command) {
    const app::FiscalPreview found =
        app::readFiscalPreview(device, command.operation, command.request, command.reasons);
    ctx.out << "Команда ККТ: " << command.deviceCommand << "\n\n" << app::fiscalQuestion(found) << "\n";
    ctx.err << "Ничего не сделано: для выполнения добавьте " << kYes << "\n";
    return kExitUsage;
}

int runFiscal(Context& ctx, bool confirmed, const FiscalCommand& command) {
    auto device = ctx.connect();
    if (!device.ok()) return ctx.fail(device.error());
    if (!confirmed) {
        const int code = preview(ctx, *device.value(), command);
        (void)device.value()->Disconnect();  // reading only; the preview is what counts
        return code;
    }
    for (const std::string& line : app::warningLines(app::requestWarnings(command.request))) ctx.err << line << "\n";
    const FiscalOutput out = command.run(*device.value());
    // The operation's own outcome is what counts; a failed close has nothing to add.
    (void)device.value()->Disconnect();
    ctx.out << out.text;
    for (const std::string& line : out.warnings) ctx.err << line << "\n";
    if (!out.failure) return kExitOk;
    return ctx.fail(uncertainTagged(*out.failure));
}

}  // namespace

int runRegister(Context& ctx, const std::vector<std::string>& args) {
    const Arguments a = takeYes(args);
    if (a.rest.size() != 1) return ctx.usage("register ожидает один аргумент: ЗАПРОС.json [--yes]");
    auto request = readRequest(a.rest[0]);
    if (!request.ok()) return ctx.usage(request.error().message());
    const driver::RegistrationRequest& r = request.value();
    return runFiscal(
        ctx, a.confirmed,
        {app::FiscalOperation::Registration, driver::registrationCommand(r), r, {}, [&r](driver::Driver& d) {
             return outputOf(app::runRegistration(d, r));
         }});
}

int runReregister(Context& ctx, const std::vector<std::string>& args) {
    const Arguments a = takeYes(args);
    if (a.rest.size() != 2) return ctx.usage("reregister ожидает два аргумента: ЗАПРОС.json КОДЫ [--yes]");
    auto request = readRequest(a.rest[0]);
    if (!request.ok()) return ctx.usage(request.error().message());
    auto reasons = parseIntegerList("КОДЫ", a.rest[1]);
    if (!reasons.ok()) return ctx.usage(reasons.error().message());
    const driver::RegistrationRequest& r = request.value();
    const std::vector<int64_t>& codes = reasons.value();
    auto command = driver::reregistrationCommand(r, codes);
    if (!command.ok()) return ctx.usage(command.error().message());
    return runFiscal(ctx, a.confirmed,
                     {app::FiscalOperation::Reregistration, command.value(), r, codes,
                      [&r, &codes](driver::Driver& d) { return outputOf(app::runReregistration(d, r, codes)); }});
}

int runCloseFn(Context& ctx, const std::vector<std::string>& args) {
    const Arguments a = takeYes(args);
    if (!a.rest.empty()) return ctx.usage("close-fn не принимает аргументов, кроме --yes");
    return runFiscal(ctx, a.confirmed,
                     {app::FiscalOperation::FnClosing, driver::kCloseArchiveCommand, {}, {}, [](driver::Driver& d) {
                          return outputOf(app::runFnClosing(d));
                      }});
}

}  // namespace ts::cli
