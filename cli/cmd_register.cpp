// register, reregister, close-fn: the fiscal operations of the registration
// tab, run as every fiscal command runs (cli/fiscal_run.h). Without --yes
// they only show the command as the register would get it and the question
// the window asks. Once the device has made the document its number, fiscal
// sign and report print.
#include "app/registration/fiscal_question.h"
#include "app/registration/reg_form_checks.h"
#include "app/fiscal/fiscal_operations.h"
#include "cli/commands.h"
#include "cli/fiscal_run.h"
#include "cli/item_table.h"
#include "cli/yes_option.h"

namespace ts::cli {
namespace {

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

// The document, the report the window opens after it and the warnings.
template <class Outcome>
FiscalOutput outputOf(const Outcome& done) {
    FiscalOutput out = fiscalOutput(app::documentText(done), done.Warnings, done.Failure);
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

// The question the registration tab asks before `operation`.
std::function<std::string(driver::Driver&)> tabQuestion(app::FiscalOperation operation,
                                                         const driver::RegistrationRequest& request = {},
                                                         const std::vector<int64_t>& reasons = {}) {
    return [operation, request, reasons](driver::Driver& d) {
        return app::fiscalQuestion(app::readFiscalPreview(d, operation, request, reasons));
    };
}

}  // namespace

int runRegister(Context& ctx, const std::vector<std::string>& args) {
    auto a = takeYes(args);
    if (!a.ok()) return ctx.usage("register: " + a.error().message());
    const std::vector<std::string>& values = a.value().values;
    if (values.size() != 1) return ctx.usage("register ожидает один аргумент: ЗАПРОС.json [--yes]");
    auto request = readRequest(values[0]);
    if (!request.ok()) return ctx.usage(request.error().message());
    const driver::RegistrationRequest& r = request.value();
    return runFiscal(ctx, a.value().confirmed,
                     {{driver::registrationCommand(r)},
                      tabQuestion(app::FiscalOperation::Registration, r),
                      app::warningLines(app::requestWarnings(r)),
                      [&r](driver::Driver& d) { return outputOf(app::runRegistration(d, r)); }});
}

int runReregister(Context& ctx, const std::vector<std::string>& args) {
    auto a = takeYes(args);
    if (!a.ok()) return ctx.usage("reregister: " + a.error().message());
    const std::vector<std::string>& values = a.value().values;
    if (values.size() != 2) return ctx.usage("reregister ожидает два аргумента: ЗАПРОС.json КОДЫ [--yes]");
    auto request = readRequest(values[0]);
    if (!request.ok()) return ctx.usage(request.error().message());
    auto reasons = parseIntegerList("КОДЫ", values[1]);
    if (!reasons.ok()) return ctx.usage(reasons.error().message());
    const driver::RegistrationRequest& r = request.value();
    const std::vector<int64_t>& codes = reasons.value();
    auto command = driver::reregistrationCommand(r, codes);
    if (!command.ok()) return ctx.usage(command.error().message());
    return runFiscal(ctx, a.value().confirmed,
                     {{command.value()},
                      tabQuestion(app::FiscalOperation::Reregistration, r, codes),
                      app::warningLines(app::requestWarnings(r)),
                      [&r, &codes](driver::Driver& d) { return outputOf(app::runReregistration(d, r, codes)); }});
}

int runCloseFn(Context& ctx, const std::vector<std::string>& args) {
    auto a = takeYes(args);
    if (!a.ok()) return ctx.usage("close-fn: " + a.error().message());
    if (!a.value().values.empty()) return ctx.usage("close-fn не принимает аргументов, кроме --yes");
    return runFiscal(ctx, a.value().confirmed,
                     {{driver::kCloseArchiveCommand},
                      tabQuestion(app::FiscalOperation::FnClosing),
                      {},
                      [](driver::Driver& d) { return outputOf(app::runFnClosing(d)); }});
}

}  // namespace ts::cli
