// register, reregister, close-fn: fiscal documents written by the device. The
// result (document number and fiscal sign) prints as JSON.
#include "cli/commands_register.h"
#include "cli/item_table.h"

namespace ts::cli {
namespace {

Result<driver::RegistrationRequest> readRequest(const std::string& path) {
    auto input = readJsonFile(path);
    if (!input.ok()) return input.error();
    return recordArgument<driver::RegistrationRequest>(path, input.value());
}

}  // namespace

int runRegister(Context& ctx, const std::vector<std::string>& args) {
    if (args.size() != 1) return ctx.usage("register ожидает один аргумент: ЗАПРОС.json");
    auto request = readRequest(args[0]);
    if (!request.ok()) return ctx.usage(request.error().message());
    return runStep(ctx, DeviceStep([r = request.value()](driver::Driver& d) {
        return asJsonText(d.Register(r));
    }));
}

int runReregister(Context& ctx, const std::vector<std::string>& args) {
    if (args.size() != 2) return ctx.usage("reregister ожидает два аргумента: ЗАПРОС.json КОДЫ");
    auto request = readRequest(args[0]);
    if (!request.ok()) return ctx.usage(request.error().message());
    auto reasons = parseIntegerList("КОДЫ", args[1]);
    if (!reasons.ok()) return ctx.usage(reasons.error().message());
    return runStep(ctx, DeviceStep([r = request.value(), codes = reasons.value()](driver::Driver& d) {
        return asJsonText(d.Reregister(r, codes));
    }));
}

int runCloseFn(Context& ctx, const std::vector<std::string>& args) {
    if (!args.empty()) return ctx.usage("close-fn не принимает аргументов");
    return runStep(ctx, DeviceStep([](driver::Driver& d) { return asJsonText(d.CloseFiscalArchive()); }));
}

}  // namespace ts::cli
