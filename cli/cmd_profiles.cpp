// profiles list/clear: the connection profiles the desktop program saved.
// The command-line tool only reads them (and clears them on request).
#include "app/connection/connection_profiles.h"
#include "cli/command.h"
#include "cli/commands.h"

namespace ts::cli {

int runProfiles(Context& ctx, const std::vector<std::string>& args) {
    if (args.size() != 1) return ctx.usage("profiles ожидает list или clear");
    if (args[0] == "list") {
        // A store of its own, read once: a file that cannot be read (or
        // parsed) is an error here, not an empty list.
        app::ProfilesStorage store(app::chooseProfilesFolder(app::gatherProfilesFolderInputs()));
        if (Error e = store.LoadProfiles()) return ctx.fail(e);
        for (const auto& profile : store.GetProfiles()) ctx.out << profile->DisplayString() << "\n";
        return kExitOk;
    }
    if (args[0] == "clear") {
        if (Error e = app::ClearProfiles()) return ctx.fail(e);
        ctx.out << "Профили очищены.\n";
        return kExitOk;
    }
    return ctx.usage("неизвестная команда profiles " + args[0]);
}

}  // namespace ts::cli
