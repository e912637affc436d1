// Saved connection profiles: every device connected successfully, kept in
// profiles.json, at most 20, one store per process.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "app/connection/rfc3339.h"
#include "common/error.h"

namespace ts::app {

struct ConnectionProfile {
    std::string SerialNumber;    // the key, compared byte for byte
    int64_t ConnectionType = 0;  // 0 serial port; any other value is a network profile
    std::string ComName;
    int64_t BaudRate = 0;
    std::string IPAddress;
    int64_t TCPPort = 0;
    std::string FirmwareVer;
    std::string ModelName;
    ProfileTime LastUsed{};  // set by the caller, never by the store

    // "SN0123456789 - 192.168.1.50:8200 - v1.2.3", "SN0123456789 - COM3 - —".
    std::string DisplayString() const;

    bool operator==(const ConnectionProfile&) const = default;
};

using ProfileRef = std::shared_ptr<const ConnectionProfile>;

inline constexpr size_t kMaxProfiles = 20;

class ProfilesStorage {
public:
    // The store of `folder`/profiles.json. Nothing is read until LoadProfiles.
    explicit ProfilesStorage(const std::string& folder);

    Error LoadProfiles();
    // Newest first; the store's own order is unchanged.
    std::vector<ProfileRef> GetProfiles() const;
    Error UpsertProfile(const ConnectionProfile& profile);
    ProfileRef FindProfile(const std::string& serialNumber) const;
    Error ClearProfiles();

    const std::string& filePath() const { return filePath_; }

private:
    // Both take the lock file beside profiles.json (or are called under it),
    // which every program saving this store holds while it reads, merges and
    // writes; the caller holds mu_ for writing.
    Error saveProfilesLocked();
    Error saveAndLimitLocked();
    Error keepDamagedFileLocked();
    Error writeFailed(const Error& err) const;

    mutable std::shared_mutex mu_;
    std::vector<ProfileRef> profiles_;  // file order; records never change
    std::vector<ProfileRef> unsaved_;   // upserted since the last successful save
    const std::string filePath_;
};

// Lines the user should see about the store's file (one read incompletely,
// the damaged file kept beside the new one as profiles.json.bad-<time>);
// the window shows them in its log panel. Called from any thread; an empty
// sink drops them (they are in the diagnostic log too).
void setProfileNotices(std::function<void(const std::string& line)> sink);

// The process-wide store, created on first use of any of these.
Error LoadProfiles();
std::vector<ProfileRef> GetProfiles();
Error UpsertProfile(const ConnectionProfile& profile);
ProfileRef FindProfile(const std::string& serialNumber);
Error ClearProfiles();

// What decides the store's folder.
struct ProfilesFolderInputs {
    std::string overrideDir;          // $TALLYSCOPE_PROFILES_DIR; used when not empty
    Result<std::string> executable{std::string()};
    Result<std::string> workingDir{std::string()};
    bool executableDirWritable = true;
    std::string userConfigDir;        // $XDG_CONFIG_HOME/tallyscope or ~/.config/tallyscope; %LOCALAPPDATA%\Tallyscope on Windows
};

// The folder for profiles.json: the override; else the working directory for
// an executable run from a temporary build (a path containing "Temp", or a
// folder named CMakeFiles); else the executable's folder, or the user's
// config folder when that one cannot be written or is a system program
// folder (/usr/bin, /usr/local/bin). Logs the failures to get
// the executable's path or the working directory.
std::string chooseProfilesFolder(const ProfilesFolderInputs& inputs);
ProfilesFolderInputs gatherProfilesFolderInputs();

}  // namespace ts::app
