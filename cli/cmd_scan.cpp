// scan: the connection bar's network search; each confirmed "address:8200"
// on its own line of standard output.
#include <iostream>

#include "app/discovery/network_scanner.h"
#include "cli/command.h"
#include "cli/commands.h"

namespace ts::cli {

int runScan(Context& ctx, const std::vector<std::string>& args) {
    if (!args.empty()) return ctx.usage("scan не принимает аргументов");
    const bool verbose = ctx.options.verbose;
    std::ostream& err = ctx.err;

    app::ScanCallbacks callbacks;
    callbacks.log = [&](const std::string& line) {
        if (verbose) err << line << std::endl;
    };
    // The result boxes of the desktop program, as text: always shown.
    callbacks.message = [&](const std::string&, const std::string& text, app::MessageKind) { err << text << std::endl; };

    const auto entries = app::runNetworkScan(callbacks);
    if (!entries.ok()) {
        // With -v the log line already said it.
        if (!verbose) err << entries.error().message() << "\n";
        return kExitFailure;
    }
    for (const auto& entry : entries.value()) ctx.out << entry << "\n";
    ctx.out.flush();
    return kExitOk;
}

}  // namespace ts::cli
