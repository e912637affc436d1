// Where the program runs from and where the user's settings go, on Linux.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/connection/connection_profiles.h"

namespace ts::app {

namespace fs = std::filesystem;

// Fills the inputs that chooseProfilesFolder picks from. A failed lookup is stored as an Error in
// its field and does not end the call. An unset TALLYSCOPE_PROFILES_DIR leaves overrideDir empty.
ProfilesFolderInputs gatherProfilesFolderInputs() {
    ProfilesFolderInputs in;
    if (const char* dir = std::getenv("TALLYSCOPE_PROFILES_DIR")) in.overrideDir = dir;
    std::error_code ec;
    // /proc/self/exe is a symlink to the running binary, so reading it gives the executable's
    // absolute path.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        in.executable = Error(ec.message());
    } else {
        in.executable = exe.string();
        const fs::path folder = exe.parent_path();
        // An empty parent (a bare file name) stands for the current directory. When the path
        // lookup fails, executableDirWritable is not set here.
        in.executableDirWritable = ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
    }
    const fs::path cwd = fs::current_path(ec);
    in.workingDir = ec ? Result<std::string>(Error(ec.message())) : Result<std::string>(cwd.string());
    // Only an absolute XDG_CONFIG_HOME is used; otherwise $HOME/.config is used, and with neither
    // variable userConfigDir stays empty.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
        in.userConfigDir = (fs::path(xdg) / "tallyscope").string();
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        in.userConfigDir = (fs::path(home) / ".config" / "tallyscope").string();
    }
    return in;
}

}  // namespace ts::app
