// tallyscope-cli: scripting and diagnostics for Orvek registers.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/diagnostic_log.h"
#include "cli/arguments.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "cli/yes_option.h"
#include "common/version.h"
#include "driver/trace/traffic_trace.h"

namespace {

// Read like every other number argument, so "+500" means what it does there.
bool parseTimeout(const std::string& text, int64_t& out) {
    // Accepts 1 to 999999999 milliseconds; zero, negative or non-numeric text is a usage error.
    const auto value = ts::cli::parseIntegerIn("--timeout", text, 1, 999999999);
    if (!value.ok()) return false;
    out = value.value();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ts::cli;
    Options options;
    // The environment gives the default target; a -t given later overrides it.
    if (const char* env = std::getenv("TALLYSCOPE_TARGET")) options.target = env;
    Context ctx(options, std::cout, std::cerr);

    const std::vector<std::string> args(argv + 1, argv + argc);
    size_t i = 0;
    // Global options are read only up to the first word that is not one. That word is the command
    // name, and everything after it is left to the command.
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help") {
            printUsage(std::cout);
            return kExitOk;
        }
        if (a == "--version") {
            std::cout << ts::versionLine("tallyscope-cli");
            return kExitOk;
        }
        if (a == "-v" || a == "--verbose") {
            ctx.options.verbose = true;
        } else if (a == "-t" || a == "--target") {
            if (i + 1 >= args.size()) return ctx.usage(a + " ожидает значение");
            ctx.options.target = args[++i];
            // target keeps the last -t, while targets collects every -t in order.
            ctx.options.targets.push_back(args[i]);
        } else if (a == "--timeout") {
            if (i + 1 >= args.size() || !parseTimeout(args[i + 1], ctx.options.timeoutMs)) {
                return ctx.usage("--timeout ожидает положительное число миллисекунд");
            }
            ++i;
        } else if (a == "--record") {
            if (i + 1 >= args.size()) return ctx.usage(a + " ожидает имя файла");
            // Made before any register is asked: an unwritable file is a wrong argument.
            auto trace = std::make_shared<ts::driver::TrafficTrace>("tallyscope-cli");
            if (ts::Error e = trace->recordToFile(args[++i])) return ctx.usage("--record: " + e.message());
            ctx.options.trace = std::move(trace);
        } else if (a == ts::cli::kYesOption) {
            // --yes before the command name is refused, so a confirmation is only ever read among
            // the command's own words.
            return ctx.usage(a + " подтверждает команду: поставьте его после неё (do z-report --yes)");
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return ctx.usage("неизвестный параметр " + a);
        } else {
            break;
        }
    }
    // The OFD client's and the profiles' progress lines only when asked for.
    ts::app::showDiagLog(ctx.options.verbose);
    // With no command after the options, usage goes to standard error and the exit code is
    // kExitUsage, unlike --help, which prints to standard output and exits 0.
    if (i >= args.size()) {
        printUsage(std::cerr);
        return kExitUsage;
    }
    const std::string name = args[i];
    const std::vector<std::string> rest(args.begin() + static_cast<long>(i) + 1, args.end());
    // The first command with a matching name runs; an unmatched name is a usage error.
    for (const auto& c : commands()) {
        if (c.name == name) return c.run(ctx, rest);
    }
    return ctx.usage("неизвестная команда " + name);
}
