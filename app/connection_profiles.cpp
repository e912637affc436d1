/*
 * Keeps saved connection profiles in profiles.json behind one process-wide ProfilesStorage. The
 * storage holds shared_ptr-to-const records under mu_. Loading and every change take it
 * exclusively, while GetProfiles and FindProfile share it, so a returned ProfileRef stays valid
 * and unchanged after the list changes. Each change rewrites the whole file through
 * encodeProfiles, and decodeProfiles checks every field when reading. chooseProfilesFolder picks
 * the folder from the snapshot that gatherProfilesFolderInputs takes, and the free functions
 * create and load the storage on first use.
 */
#include "app/connection_profiles.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/diagnostic_log.h"
#include "common/files.h"
#include "common/json.h"

namespace ts::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A folder of this name on the executable's path marks a scratch build
// (CMake's try_compile and CMakeScratch builds live under CMakeFiles); such a
// program keeps its profiles in the working directory, like one run from a
// "Temp" folder.
constexpr const char* kBuildFolderMarker = "CMakeFiles";

// Twenty profiles take a few KB; anything near this is not a profiles file.
constexpr size_t kMaxProfilesFileBytes = 1 << 20;

// dump with ensure_ascii off and error_handler_t::replace writes non-ASCII text as is and replaces
// invalid UTF-8 with U+FFFD instead of throwing.
std::string jsonString(const std::string& text) {
    return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// profiles.json, indented by two spaces, no newline after the closing brace.
std::string encodeProfiles(const std::vector<ProfileRef>& profiles) {
    // An empty list is written as "[]" on one line rather than an opened and closed array.
    if (profiles.empty()) return "{\n  \"profiles\": []\n}";
    std::ostringstream out;
    out << "{\n  \"profiles\": [\n";
    for (size_t i = 0; i < profiles.size(); ++i) {
        // Every element is non-null, because decodeProfiles and UpsertProfile only store
        // make_shared results.
        const ConnectionProfile& p = *profiles[i];
        out << "    {\n"
            << "      \"serial_number\": " << jsonString(p.SerialNumber) << ",\n"
            << "      \"connection_type\": " << p.ConnectionType << ",\n"
            << "      \"com_name\": " << jsonString(p.ComName) << ",\n"
            << "      \"baud_rate\": " << p.BaudRate << ",\n"
            << "      \"ip_address\": " << jsonString(p.IPAddress) << ",\n"
            << "      \"tcp_port\": " << p.TCPPort << ",\n"
            << "      \"firmware_ver\": " << jsonString(p.FirmwareVer) << ",\n"
            << "      \"model_name\": " << jsonString(p.ModelName) << ",\n"
            << "      \"last_used\": " << jsonString(formatRfc3339Local(p.LastUsed)) << "\n"
            << "    }" << (i + 1 < profiles.size() ? "," : "") << "\n";
    }
    out << "  ]\n}";
    return out.str();
}

Error badField(const std::string& path, const char* expected) {
    return Error("field \"" + path + "\": expected " + expected);
}

// A null value leaves the field empty, like a missing key.
Error readText(const json& obj, const char* key, const std::string& at, std::string& out) {
    const auto it = obj.find(key);
    // An absent or null key gives no error and leaves out as it was, so the field keeps its
    // default.
    if (it == obj.end() || it->is_null()) return {};
    if (!it->is_string()) return badField(at + "." + key, "a string");
    out = it->get<std::string>();
    return {};
}

Error readInt(const json& obj, const char* key, const std::string& at, int64_t& out) {
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return {};
    // is_number_integer is also true for unsigned values, so those above INT64_MAX are refused
    // here instead of wrapping in get<int64_t>: 18446744073709551615 is an error.
    if (!it->is_number_integer() ||
        (it->is_number_unsigned() && it->get<uint64_t>() > uint64_t(INT64_MAX))) {
        return badField(at + "." + key, "an integer");
    }
    out = it->get<int64_t>();
    return {};
}

Result<std::vector<ProfileRef>> decodeProfiles(const std::string& content) {
    auto parsed = parseJson(content);
    if (!parsed.ok()) return parsed.error();
    const json& doc = parsed.value();
    if (!doc.is_object()) return Error("expected a JSON object");
    std::vector<ProfileRef> profiles;
    const auto list = doc.find("profiles");
    // A missing or null "profiles" key loads zero profiles without error, as "{}" does.
    if (list == doc.end() || list->is_null()) return profiles;
    if (!list->is_array()) return badField("profiles", "an array");
    for (size_t i = 0; i < list->size(); ++i) {
        const json& item = (*list)[i];
        const std::string at = "profiles[" + std::to_string(i) + "]";
        // A null entry becomes a default-constructed profile, so the count and order of entries
        // match the file.
        if (item.is_null()) {
            profiles.push_back(std::make_shared<const ConnectionProfile>());
            continue;
        }
        if (!item.is_object()) return badField(at, "an object");
        ConnectionProfile p;
        std::string lastUsed;
        // A braced list evaluates every reader, left to right, before the loop runs, so all fields
        // are filled. Only the first error in field order is returned.
        for (Error e : {readText(item, "serial_number", at, p.SerialNumber),
                        readInt(item, "connection_type", at, p.ConnectionType),
                        readText(item, "com_name", at, p.ComName),
                        readInt(item, "baud_rate", at, p.BaudRate),
                        readText(item, "ip_address", at, p.IPAddress),
                        readInt(item, "tcp_port", at, p.TCPPort),
                        readText(item, "firmware_ver", at, p.FirmwareVer),
                        readText(item, "model_name", at, p.ModelName),
                        readText(item, "last_used", at, lastUsed)}) {
            if (e) return e;
        }
        // last_used was read as text above and is converted only when present and non-null;
        // otherwise LastUsed is left untouched.
        if (item.contains("last_used") && !item["last_used"].is_null()) {
            Result<ProfileTime> t = parseRfc3339(lastUsed);
            if (!t.ok()) return Error::wrap("field \"" + at + ".last_used\"", t.error());
            p.LastUsed = t.value();
        }
        profiles.push_back(std::make_shared<const ConnectionProfile>(std::move(p)));
    }
    return profiles;
}

void sortNewestFirst(std::vector<ProfileRef>& profiles) {
    // Newer LastUsed comes first; stable_sort keeps the stored order of profiles whose times are
    // equal.
    std::stable_sort(profiles.begin(), profiles.end(),
                     [](const ProfileRef& a, const ProfileRef& b) { return a->LastUsed > b->LastUsed; });
}

}  // namespace

std::string ConnectionProfile::DisplayString() const {
    const std::string target =
        ConnectionType != 0 ? IPAddress + ":" + std::to_string(TCPPort) : ComName;
    const std::string firmware = FirmwareVer.empty() ? "—" : "v" + FirmwareVer;
    return "SN" + SerialNumber + " - " + target + " - " + firmware;
}

ProfilesStorage::ProfilesStorage(const std::string& folder)
    : filePath_((fs::path(folder.empty() ? "." : folder) / "profiles.json").string()) {}

Error ProfilesStorage::LoadProfiles() {
    std::unique_lock lock(mu_);
    const Result<std::string> file = readFile(filePath_, kMaxProfilesFileBytes);
    // A missing file is not an error: the list becomes empty and nothing is written until the next
    // change.
    if (file.error().is(kFileMissing)) {
        diagLog("[PROFILES] Файл профилей не найден (" + filePath_ + "), создаем пустой список");
        profiles_.clear();
        return {};
    }
    // Other read errors leave the in-memory list as it was.
    if (!file.ok()) {
        diagLog("[PROFILES] Ошибка чтения файла профилей (" + filePath_ + "): " + file.error().message());
        return Error::wrap("ошибка чтения файла профилей", file.error());
    }
    Result<std::vector<ProfileRef>> parsed = decodeProfiles(file.value());
    if (!parsed.ok()) {
        diagLog("[PROFILES] Ошибка разбора JSON файла профилей (" + filePath_ +
                "): " + parsed.error().message() + ", сбрасываем список");
        // A parse failure clears the list, so the next save replaces the unreadable file with only
        // the profiles added afterwards.
        profiles_.clear();
        return Error::wrap("ошибка разбора JSON", parsed.error());
    }
    diagLog("[PROFILES] Загружено " + std::to_string(parsed.value().size()) +
            " профилей из файла " + filePath_);
    profiles_ = std::move(parsed.value());
    return {};
}

std::vector<ProfileRef> ProfilesStorage::GetProfiles() const {
    std::vector<ProfileRef> copy;
    {
        std::shared_lock lock(mu_);
        copy = profiles_;
    }
    // The sort runs on the copy after the lock is released, so the stored order does not change
    // and writers do not wait on it.
    sortNewestFirst(copy);
    return copy;
}

Error ProfilesStorage::UpsertProfile(const ConnectionProfile& profile) {
    std::unique_lock lock(mu_);
    diagLog("[PROFILES] Добавляем/обновляем профиль SN: " + profile.SerialNumber);
    // The entry's pointer is replaced rather than its record edited, so ProfileRefs already handed
    // out keep their old values.
    auto record = std::make_shared<const ConnectionProfile>(profile);
    // The serial number identifies a profile: an existing SN is replaced in place and keeps its
    // position, and a new one is appended.
    const auto same = std::find_if(profiles_.begin(), profiles_.end(), [&](const ProfileRef& p) {
        return p->SerialNumber == profile.SerialNumber;
    });
    if (same != profiles_.end()) {
        *same = std::move(record);
    } else {
        profiles_.push_back(std::move(record));
    }
    // The in-memory change stays even when the write fails; the error is only returned.
    return saveAndLimitLocked();
}

ProfileRef ProfilesStorage::FindProfile(const std::string& serialNumber) const {
    std::shared_lock lock(mu_);
    for (const ProfileRef& p : profiles_) {
        if (p->SerialNumber == serialNumber) return p;
    }
    return nullptr;
}

Error ProfilesStorage::ClearProfiles() {
    std::unique_lock lock(mu_);
    profiles_.clear();
    return saveProfilesLocked();
}

// The caller must hold mu_ exclusively.
Error ProfilesStorage::saveProfilesLocked() {
    const std::string count = std::to_string(profiles_.size());
    diagLog("[PROFILES] Начинаем сохранение " + count + " профилей в файл " + filePath_);
    // Encoding cannot fail: invalid UTF-8 in a text is replaced, not refused.
    if (Error err = replaceFile(filePath_, encodeProfiles(profiles_))) {
        diagLog("[PROFILES] Ошибка записи файла профилей (" + filePath_ + "): " + err.message());
        return Error::wrap("ошибка записи файла профилей", err);
    }
    diagLog("[PROFILES] Успешно сохранено " + count + " профилей");
    return {};
}

Error ProfilesStorage::saveAndLimitLocked() {
    // Beyond kMaxProfiles the oldest by LastUsed are dropped. This can be the profile just
    // upserted when its LastUsed is the oldest.
    if (profiles_.size() > kMaxProfiles) {
        sortNewestFirst(profiles_);
        profiles_.resize(kMaxProfiles);
    }
    return saveProfilesLocked();
}

std::string chooseProfilesFolder(const ProfilesFolderInputs& in) {
    // A set override is returned as is, without checking whether it is writable.
    if (!in.overrideDir.empty()) return in.overrideDir;
    std::string executable = ".";
    // If the executable's path is unknown, "." stands in, which also makes the folder below ".".
    if (in.executable.ok()) {
        executable = in.executable.value();
    } else {
        diagLog("[PROFILES] Ошибка получения пути к исполняемому файлу: " +
                in.executable.error().message());
    }
    // This is a plain substring test: "Temp" anywhere in the path, even inside a longer folder
    // name, marks a scratch build.
    bool scratchBuild = executable.find("Temp") != std::string::npos;
    // Iterating a path yields its components, so only a whole folder named CMakeFiles matches.
    for (const auto& part : fs::path(executable)) {
        if (part == kBuildFolderMarker) scratchBuild = true;
    }
    if (scratchBuild) {
        if (in.workingDir.ok()) return in.workingDir.value();
        diagLog("[PROFILES] Ошибка получения рабочей директории: " + in.workingDir.error().message());
        return ".";
    }
    // "/opt/ts/bin/ts" gives "/opt/ts/bin". A bare file name has an empty parent, which the next
    // line turns into ".".
    std::string folder = executable == "." ? "." : fs::path(executable).parent_path().string();
    if (folder.empty()) folder = ".";
    // An unwritable executable folder falls back to the user config folder only when one was
    // found; otherwise the executable's folder is returned anyway.
    if (!in.executableDirWritable && !in.userConfigDir.empty()) return in.userConfigDir;
    return folder;
}

ProfilesFolderInputs gatherProfilesFolderInputs() {
    ProfilesFolderInputs in;
    if (const char* dir = std::getenv("TALLYSCOPE_PROFILES_DIR")) in.overrideDir = dir;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        in.executable = Error(ec.message());
    } else {
        in.executable = exe.string();
        const fs::path folder = exe.parent_path();
        in.executableDirWritable = ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
    }
    const fs::path cwd = fs::current_path(ec);
    in.workingDir = ec ? Result<std::string>(Error(ec.message())) : Result<std::string>(cwd.string());
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
        in.userConfigDir = (fs::path(xdg) / "tallyscope").string();
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        in.userConfigDir = (fs::path(home) / ".config" / "tallyscope").string();
    }
    return in;
}

namespace {

std::once_flag storeOnce;
ProfilesStorage* store = nullptr;

// initProfilesStorage: runs once, even when several threads arrive together.
ProfilesStorage& profilesStorage() {
    // call_once makes concurrent first callers wait until loading finishes, so store is set before
    // any caller reads it. The load's error is dropped and is only logged by LoadProfiles.
    std::call_once(storeOnce, [] {
        // A function-local static lives until the program exits, so store never dangles.
        static ProfilesStorage instance(chooseProfilesFolder(gatherProfilesFolderInputs()));
        (void)instance.LoadProfiles();
        store = &instance;
    });
    return *store;
}

}  // namespace

// Each wrapper goes through profilesStorage, so the first call of any of them creates and loads
// the store. Calling LoadProfiles first therefore reads the file twice.
Error LoadProfiles() { return profilesStorage().LoadProfiles(); }
std::vector<ProfileRef> GetProfiles() { return profilesStorage().GetProfiles(); }
Error UpsertProfile(const ConnectionProfile& p) { return profilesStorage().UpsertProfile(p); }
ProfileRef FindProfile(const std::string& serial) { return profilesStorage().FindProfile(serial); }
Error ClearProfiles() { return profilesStorage().ClearProfiles(); }

}  // namespace ts::app
