// register, reregister, close-fn: the fiscal operations of the registration
// tab, run the same way. Once the device has made the document its number and
// fiscal sign print, then the report the program's dialog would show.
#include "app/reg_operations.h"
#include "cli/commands_register.h"
#include "cli/item_table.h"

namespace ts::cli {
namespace {

Result<driver::RegistrationRequest> readRequest(const std::string& path) {
    auto input = readJsonFile(path);
    if (!input.ok()) return input.error();
    return recordArgument<driver::RegistrationRequest>(path, input.value());
}

// What an operation leaves to print, and its failure, which may come after
// the document was made (the report could not be read).
struct FiscalOutput {
    std::string text;
    Error error;
};

void addDocument(FiscalOutput& out, const std::string& fd, const std::string& fp) {
    out.text += "ФД: " + fd + "\nФП: " + fp + "\n";
}

void addReport(FiscalOutput& out, const std::optional<app::ReportMeta>& report) {
    if (!report) return;
    auto text = app::buildFormattedReportText(*report);
    if (!text.ok()) {
        out.error = text.error();
        return;
    }
    out.text += "\n" + text.value();
}

FiscalOutput outputOf(const app::RegistrationOutcome& done) {
    FiscalOutput out;
    if (done.Response) addDocument(out, done.Response->FdNumber, done.Response->FpNumber);
    addReport(out, done.Report);
    if (done.Failure) out.error = done.Failure->Err;
    return out;
}

FiscalOutput outputOf(const app::CloseFnOutcome& done) {
    FiscalOutput out;
    if (done.Closed) addDocument(out, std::to_string(done.Closed->FD), done.Closed->FP);
    addReport(out, done.Report);
    if (done.Failure) out.error = done.Failure->Err;
    return out;
}

int runFiscal(Context& ctx, const std::function<FiscalOutput(driver::Driver&)>& operation) {
    auto device = ctx.connect();
    if (!device.ok()) return ctx.fail(device.error());
    const FiscalOutput out = operation(*device.value());
    // The operation's own outcome is what counts; a failed close has nothing to add.
    (void)device.value()->Disconnect();
    ctx.out << out.text;
    return out.error ? ctx.fail(out.error) : kExitOk;
}

}  // namespace

int runRegister(Context& ctx, const std::vector<std::string>& args) {
    if (args.size() != 1) return ctx.usage("register ожидает один аргумент: ЗАПРОС.json");
    auto request = readRequest(args[0]);
    if (!request.ok()) return ctx.usage(request.error().message());
    return runFiscal(ctx, [&](driver::Driver& d) { return outputOf(app::runRegistration(d, request.value())); });
}

int runReregister(Context& ctx, const std::vector<std::string>& args) {
    if (args.size() != 2) return ctx.usage("reregister ожидает два аргумента: ЗАПРОС.json КОДЫ");
    auto request = readRequest(args[0]);
    if (!request.ok()) return ctx.usage(request.error().message());
    auto reasons = parseIntegerList("КОДЫ", args[1]);
    if (!reasons.ok()) return ctx.usage(reasons.error().message());
    return runFiscal(ctx, [&](driver::Driver& d) {
        return outputOf(app::runReregistration(d, request.value(), reasons.value()));
    });
}

int runCloseFn(Context& ctx, const std::vector<std::string>& args) {
    if (!args.empty()) return ctx.usage("close-fn не принимает аргументов");
    return runFiscal(ctx, [](driver::Driver& d) { return outputOf(app::runFnClosing(d)); });
}

}  // namespace ts::cli
