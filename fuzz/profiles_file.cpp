// profiles.json as the desktop program and `profiles list` load it: whatever
// the file holds, the store loads it or refuses it, and what it saves it
// reads back as itself.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/connection/connection_profiles.h"
#include "app/diagnostic_log.h"
#include "app/connection/rfc3339.h"
#include "fuzz/fuzz_check.h"

namespace {

using namespace ts::app;
using ts::fuzz::check;

// The constructor reads a process id from the digits that follow this prefix in each folder name.
constexpr const char* kScratchPrefix = "tallyscope-fuzz-profiles-";

// Saving syncs the file: keep it in memory when the machine allows. One
// folder per process, named by its id; a crash leaves it behind, so the next
// run removes those of processes that are gone.
class ScratchFolder {
public:
    // Uses /dev/shm when it is writable, else the system temp folder. It first sweeps away folders
    // left by processes that no longer exist, then makes its own; if that fails, check aborts the
    // run.
    ScratchFolder() {
        namespace fs = std::filesystem;
        const fs::path base = access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(base, ignored)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(kScratchPrefix, 0) != 0) continue;
            // For example "tallyscope-fuzz-profiles-4242" gives 4242. A name with no digits gives
            // 0, which the pid > 0 test skips.
            const long pid = std::atol(name.c_str() + std::strlen(kScratchPrefix));
            // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH (no such
            // process) removes the folder, so a live process's folder, or one kill may not probe,
            // stays.
            if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(entry, ignored);
        }
        path_ = (base / (kScratchPrefix + std::to_string(getpid()))).string();
        // Clears a folder left by an earlier process that had the same id, so each run starts
        // empty.
        fs::remove_all(path_, ignored);
        check(fs::create_directory(path_, ignored), "no scratch folder");
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A function-local static: the folder is made once, on the first input, and removed by its
// destructor when the process exits.
const std::string& folder() {
    static const ScratchFolder scratch;
    return scratch.path();
}

void writeFile(const std::string& path, const std::string& content) {
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // LoadProfiles reads them.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string readFile(const std::string& path) {
    std::ostringstream content;
    content << std::ifstream(path, std::ios::binary).rdbuf();
    return content.str();
}

void checkTimeRoundTrip(const std::string& text) {
    ts::Result<ProfileTime> time = parseRfc3339(text);
    if (!time.ok()) return;
    ts::Result<ProfileTime> again = parseRfc3339(formatRfc3339Local(time.value()));
    check(again.ok() && again.value() == time.value(), "a profile time does not read back: " + text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = ts::fuzz::inputText(data, size);
    DiagLogCapture quiet;
    ProfilesStorage store(folder());
    writeFile(store.filePath(), text);

    // An Error is true when it holds a failure; a refused file must leave no profiles behind.
    const ts::Error loaded = store.LoadProfiles();
    check(!loaded || store.GetProfiles().empty(), "a refused file left profiles in the store");
    for (const ProfileRef& p : store.GetProfiles()) (void)p->DisplayString();

    ConnectionProfile added;
    added.SerialNumber = "0493001234";
    added.ConnectionType = 6;
    added.IPAddress = "127.0.0.1";
    added.TCPPort = 8200;
    added.LastUsed = ProfileTime(std::chrono::seconds(1700000000));
    // Adds to whatever the input loaded, so a file already full tests the kMaxProfiles cap below.
    const ts::Error saved = store.UpsertProfile(added);
    check(!saved, "saving failed: " + saved.message());
    check(store.GetProfiles().size() <= kMaxProfiles, "more profiles kept than allowed");
    const std::string first = readFile(store.filePath());

    // A second store on the same folder reads the saved file from disk, not the first store's
    // memory.
    ProfilesStorage reread(folder());
    const ts::Error reloaded = reread.LoadProfiles();
    check(!reloaded, "a saved file does not load: " + reloaded.message());
    check(reread.GetProfiles().size() == store.GetProfiles().size(), "a saved file loads another count");
    check(!reread.UpsertProfile(added), "saving again failed");
    // LastUsed is a fixed value, so the second save can only differ if loading or saving changes
    // something.
    check(readFile(store.filePath()) == first, "a saved file, loaded and saved, changed");

    // The same input is also tried as an RFC 3339 time.
    checkTimeRoundTrip(text);
    return 0;
}
