// ofd send [--all]: push unsent documents to the OFD through the register;
// ofd ping ADDRESS FN: check that an OFD server answers; ofd check: see
// cmd_ofd_check.cpp.
#include <algorithm>
#include <iostream>

#include "app/diagnostic_log.h"
#include "app/connection/host_port.h"
#include "app/ofd/ofd_send_all.h"
#include "app/ofd/ofd_transfer.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "common/plural.h"
#include "ofdclient/client.h"
#include "ofdclient/types.h"

namespace ts::cli {
namespace {

// "Отправлен в ОФД 1 документ", "Отправлены в ОФД 2 документа", "Отправлено в ОФД 5 документов".
constexpr PluralForms kSent{"Отправлен", "Отправлены", "Отправлено"};

std::string sentLine(int64_t sent) {
    return std::string(pluralForm(sent, kSent)) + " в ОФД " + countOf(sent, kDocuments);
}

std::string oneLine(std::string text) {
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) text.replace(at, 1, "; ");
    return text;
}

int runSend(Context& ctx, bool all) {
    auto driver = ctx.connect();
    if (!driver.ok()) return ctx.fail(driver.error());
    if (!all) {
        auto result = app::SendFirstUnsentDocument(*driver.value());
        if (!result.ok()) return ctx.fail(result.error());
        ctx.out << result.value().ErrorMessage << "\n";
        return kExitOk;
    }
    // Each transfer's line as it happens, the count at the end; the cause of a
    // failure is `ofd check`'s business.
    app::SendAllOptions options;
    options.adviseOnFailure = false;
    options.onDocument = [&ctx](const app::OfdTransferResult& r) { ctx.out << oneLine(r.ErrorMessage) << std::endl; };
    const app::SendAllOutcome outcome = app::sendAllUnsent(*driver.value(), options);
    if (outcome.sent > 0) ctx.out << sentLine(outcome.sent) << std::endl;
    return outcome.failure ? ctx.fail(outcome.failure) : kExitOk;
}

// Checked before anything is sent, so that a typo is a usage error.
Error checkPingArguments(const std::string& address, const std::string& fn) {
    const auto hp = app::splitHostPort(address);
    if (!hp.ok() || hp.value().host.empty() || hp.value().port < 1 || hp.value().port > 65535) {
        return Error("АДРЕС:ПОРТ: ожидается адрес и порт от 1 до 65535, получено \"" + address + "\"");
    }
    const bool digits = std::all_of(fn.begin(), fn.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (fn.size() != ofd::kFnNumberSize || !digits) {
        return Error("ФН: ожидается номер ФН из " + std::to_string(ofd::kFnNumberSize) + " цифр, получено \"" +
                     fn + "\"");
    }
    return {};
}

int runPing(Context& ctx, const std::string& address, const std::string& fn) {
    ofd::Config config;
    config.Timeout = std::chrono::milliseconds(ctx.options.timeoutMs);
    config.RetryCount = 0;
    config.Logger = [](const std::string& line) { app::diagLog("[OFDClient] " + line); };
    auto client = std::make_unique<ofd::OfdClient>(config);
    const ts::Error err = client->Ping(ofd::Context::withTimeout(std::chrono::seconds(60)), address, fn);
    (void)client->Close();
    if (err) return ctx.fail(err);
    ctx.out << "ОФД " << address << " отвечает\n";
    return kExitOk;
}

}  // namespace

int runOfd(Context& ctx, const std::vector<std::string>& args) {
    if (!args.empty() && args[0] == "send") {
        if (args.size() == 1) return runSend(ctx, false);
        if (args.size() == 2 && args[1] == "--all") return runSend(ctx, true);
        return ctx.usage("ofd send принимает только --all");
    }
    if (!args.empty() && args[0] == "check") return runOfdCheck(ctx, {args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "ping") {
        if (args.size() != 3) return ctx.usage("ofd ping ожидает АДРЕС:ПОРТ и номер ФН");
        if (Error e = checkPingArguments(args[1], args[2])) return ctx.usage(e.message());
        return runPing(ctx, args[1], args[2]);
    }
    return ctx.usage("ofd ожидает send [--all], check или ping АДРЕС:ПОРТ ФН");
}

}  // namespace ts::cli
