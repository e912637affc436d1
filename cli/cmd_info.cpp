// info: the same summary the information tab shows, CRLF line ends included.
#include "app/info_rows.h"
#include "cli/commands.h"
#include "cli/item_table.h"

namespace ts::cli {

int runInfo(Context& ctx, const std::vector<std::string>& args) {
    if (!args.empty()) return ctx.usage("info не принимает аргументов");
    auto device = ctx.connect();
    if (!device.ok()) return ctx.fail(device.error());
    const app::InfoText info = app::readInfoText(*device.value());
    // The summary is printed either way; a failed close has nothing to add to it.
    (void)device.value()->Disconnect();
    if (info.failed) {
        ctx.err << info.text << "\n";
        return kExitFailure;
    }
    ctx.out << info.text;
    return kExitOk;
}

}  // namespace ts::cli
