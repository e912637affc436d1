#include "app/connection/connection_profiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <filesystem>
#include <mutex>
#include <thread>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/connection/store_lock.h"
#include "app/diagnostic_log.h"
#include "common/files.h"
#include "common/json.h"
#include "common/local_time.h"
#include "common/plural.h"
#include "common/system_error_text.h"
#include "common/utf8_path.h"

namespace ts::app {
namespace {

namespace fs = std::filesystem;

// The participle agrees with the count: "Загружен 1 профиль", "Загружены 2
// профиля", "Загружено 5 профилей".
constexpr PluralForms kLoaded{"Загружен", "Загружены", "Загружено"};
constexpr PluralForms kSaved{"сохранён", "сохранены", "сохранено"};
using nlohmann::json;

// A folder of this name on the executable's path marks a scratch build
// (CMake's try_compile and CMakeScratch builds live under CMakeFiles); such a
// program keeps its profiles in the working directory, like one run from a
// "Temp" folder.
constexpr const char* kBuildFolderMarker = "CMakeFiles";

// Twenty profiles take a few KB; anything near this is not a profiles file.
constexpr size_t kMaxProfilesFileBytes = 1 << 20;

std::string jsonString(const std::string& text) {
    return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// profiles.json, indented by two spaces, no newline after the closing brace.
std::string encodeProfiles(const std::vector<ProfileRef>& profiles) {
    if (profiles.empty()) return "{\n  \"profiles\": []\n}";
    std::ostringstream out;
    out << "{\n  \"profiles\": [\n";
    for (size_t i = 0; i < profiles.size(); ++i) {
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
    if (it == obj.end() || it->is_null()) return {};
    if (!it->is_string()) return badField(at + "." + key, "a string");
    out = it->get<std::string>();
    return {};
}

Error readInt(const json& obj, const char* key, const std::string& at, int64_t& out) {
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return {};
    if (!it->is_number_integer() ||
        (it->is_number_unsigned() && it->get<uint64_t>() > uint64_t(INT64_MAX))) {
        return badField(at + "." + key, "an integer");
    }
    out = it->get<int64_t>();
    return {};
}

// The numbers a connection is made from, with the range the connection
// takes. A value outside it is not narrowed (4294967302 would read as TCP):
// its profile is left out.
struct NumberRange {
    const char* key;
    int64_t ConnectionProfile::*field;
    int64_t lowest, highest;
};
constexpr NumberRange kNumberRanges[] = {
    {"connection_type", &ConnectionProfile::ConnectionType, INT32_MIN, INT32_MAX},
    {"baud_rate", &ConnectionProfile::BaudRate, 0, INT32_MAX},
    {"tcp_port", &ConnectionProfile::TCPPort, 0, 65535},
};

Error checkRanges(const ConnectionProfile& p, const std::string& at) {
    for (const NumberRange& r : kNumberRanges) {
        const int64_t v = p.*r.field;
        if (v < r.lowest || v > r.highest) {
            return Error("field \"" + at + "." + r.key + "\": " + std::to_string(v) + " is not in " +
                         std::to_string(r.lowest) + ".." + std::to_string(r.highest));
        }
    }
    return {};
}

// Bytes that are not UTF-8 (a name typed in Windows-1251) would fail the
// JSON parser and with it the whole file: each bad byte becomes U+FFFD.
// Returns how many were replaced.
size_t replaceInvalidUtf8(std::string& text) {
    static const std::string kReplacement = "\xEF\xBF\xBD";
    std::string out;
    size_t replaced = 0;
    size_t i = 0;
    const auto byteAt = [&text](size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < text.size()) {
        const unsigned char c = byteAt(i);
        size_t length = 0;
        unsigned char lowest = 0x80, highest = 0xBF;  // the second byte's range
        if (c < 0x80) length = 1;
        else if (c >= 0xC2 && c <= 0xDF) length = 2;
        else if (c >= 0xE0 && c <= 0xEF) length = 3, lowest = c == 0xE0 ? 0xA0 : 0x80, highest = c == 0xED ? 0x9F : 0xBF;
        else if (c >= 0xF0 && c <= 0xF4) length = 4, lowest = c == 0xF0 ? 0x90 : 0x80, highest = c == 0xF4 ? 0x8F : 0xBF;
        bool valid = length > 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const unsigned char b = byteAt(i + k);
            valid = k == 1 ? b >= lowest && b <= highest : b >= 0x80 && b <= 0xBF;
        }
        if (valid) {
            if (replaced > 0) out.append(text, i, length);
            i += length;
            continue;
        }
        if (replaced == 0) out.assign(text, 0, i);
        out += kReplacement;
        ++replaced;
        ++i;
    }
    if (replaced > 0) text = std::move(out);
    return replaced;
}

// The profiles a file holds, and whether it was read completely: a profile
// left out, a time lost or a byte replaced leave it incomplete.
struct DecodedProfiles {
    std::vector<ProfileRef> profiles;
    bool complete = true;
};

// A file that is not JSON of the profiles' form fails as a whole; a profile
// whose numbers are out of range is left out and one whose time cannot be
// held loses only its time. Each of those is logged, so the others stay.
Result<DecodedProfiles> decodeProfiles(const std::string& content) {
    auto parsed = parseJson(content);
    if (!parsed.ok()) return parsed.error();
    const json& doc = parsed.value();
    if (!doc.is_object()) return Error("expected a JSON object");
    DecodedProfiles decoded;
    std::vector<ProfileRef>& profiles = decoded.profiles;
    const auto list = doc.find("profiles");
    if (list == doc.end() || list->is_null()) return decoded;
    if (!list->is_array()) return badField("profiles", "an array");
    for (size_t i = 0; i < list->size(); ++i) {
        const json& item = (*list)[i];
        const std::string at = "profiles[" + std::to_string(i) + "]";
        if (item.is_null()) {
            profiles.push_back(std::make_shared<const ConnectionProfile>());
            continue;
        }
        if (!item.is_object()) return badField(at, "an object");
        ConnectionProfile p;
        std::string lastUsed;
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
        if (Error e = checkRanges(p, at)) {
            diagLog("[PROFILES] Профиль SN " + p.SerialNumber + " пропущен: " + e.message());
            decoded.complete = false;
            continue;
        }
        if (item.contains("last_used") && !item["last_used"].is_null()) {
            Result<ProfileTime> t = parseRfc3339(lastUsed);
            if (t.ok()) {
                p.LastUsed = t.value();
            } else if (t.error().is(kTimeNotRepresentable)) {
                diagLog("[PROFILES] Время последнего подключения профиля SN " + p.SerialNumber +
                        " не задано: " + t.error().message());
                decoded.complete = false;
            } else {
                return Error::wrap("field \"" + at + ".last_used\"", t.error());
            }
        }
        profiles.push_back(std::make_shared<const ConnectionProfile>(std::move(p)));
    }
    return decoded;
}

// The file as found: its text with bad bytes replaced, decoded.
struct FileReading {
    Result<DecodedProfiles> decoded = DecodedProfiles{};
    size_t replacedBytes = 0;
    bool complete() const { return decoded.ok() && decoded.value().complete && replacedBytes == 0; }
};

FileReading readProfilesText(std::string text) {
    FileReading r;
    r.replacedBytes = replaceInvalidUtf8(text);
    r.decoded = decodeProfiles(text);
    return r;
}

std::function<void(const std::string&)>& noticeSink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}
std::mutex noticeMu;

// A line for the user (the window's log panel), and the diagnostic log.
void notice(const std::string& line) {
    diagLog("[PROFILES] " + line);
    std::lock_guard lock(noticeMu);
    if (noticeSink()) noticeSink()(line);
}

// "20240305-140731": the local time, for the name of a kept file.
std::string fileTimeStamp() { return localTimeNow("%Y%m%d-%H%M%S"); }

void sortNewestFirst(std::vector<ProfileRef>& profiles) {
    std::stable_sort(profiles.begin(), profiles.end(),
                     [](const ProfileRef& a, const ProfileRef& b) { return a->LastUsed > b->LastUsed; });
}

// Temporaries of a save that was killed part-way. Called with the store's
// lock held: every save makes its temporary under that lock, so any left now
// belongs to no running save.
void removeStaleTemporaries(const std::string& storePath) {
    const fs::path store = pathFromUtf8(storePath);
    const std::string prefix = utf8FromPath(store.filename()) + ".tmp-";
    constexpr size_t kSuffix = 6;  // mkstemp's XXXXXX
    std::error_code ec;
    for (fs::directory_iterator it(store.parent_path().empty() ? "." : store.parent_path(), ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = utf8FromPath(it->path().filename());
        if (name.size() == prefix.size() + kSuffix && name.compare(0, prefix.size(), prefix) == 0) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

void upsertInto(std::vector<ProfileRef>& profiles, const ProfileRef& record) {
    const auto same = std::find_if(profiles.begin(), profiles.end(), [&](const ProfileRef& p) {
        return p->SerialNumber == record->SerialNumber;
    });
    if (same != profiles.end()) {
        *same = record;
    } else {
        profiles.push_back(record);
    }
}

}  // namespace

std::string ConnectionProfile::DisplayString() const {
    const std::string target =
        ConnectionType != 0 ? IPAddress + ":" + std::to_string(TCPPort) : ComName;
    const std::string firmware = FirmwareVer.empty() ? "—" : "v" + FirmwareVer;
    return "SN" + SerialNumber + " - " + target + " - " + firmware;
}

ProfilesStorage::ProfilesStorage(const std::string& folder)
    : filePath_(utf8FromPath(pathFromUtf8(folder.empty() ? "." : folder) / "profiles.json")) {}

Error ProfilesStorage::LoadProfiles() {
    std::unique_lock lock(mu_);
    const Result<std::string> file = readFile(filePath_, kMaxProfilesFileBytes, FileKinds::RegularOnly);
    if (file.error().is(kFileMissing)) {
        diagLog("[PROFILES] Файл профилей не найден (" + filePath_ + "), создаем пустой список");
        profiles_.clear();
        return {};
    }
    if (!file.ok()) {
        diagLog("[PROFILES] Ошибка чтения файла профилей (" + filePath_ + "): " + file.error().message());
        return Error::wrap("ошибка чтения файла профилей", file.error());
    }
    FileReading reading = readProfilesText(file.value());
    const bool damaged = !reading.complete();
    if (reading.replacedBytes > 0) {
        notice("В файле профилей " + filePath_ + " " + std::to_string(reading.replacedBytes) +
               " байт не в кодировке UTF-8: текст с ними прочитан с заменой на \xEF\xBF\xBD");
    }
    if (!reading.decoded.ok()) {
        diagLog("[PROFILES] Ошибка разбора JSON файла профилей (" + filePath_ +
                "): " + reading.decoded.error().message() + ", сбрасываем список");
        notice("Файл профилей " + filePath_ + " не прочитан (" + reading.decoded.error().message() +
               "): перед первым сохранением он будет сохранён рядом как " + filePath_ + ".bad-<время>");
        profiles_.clear();
        return Error::wrap("ошибка разбора JSON", reading.decoded.error());
    }
    const auto loaded = static_cast<int64_t>(reading.decoded.value().profiles.size());
    diagLog(std::string("[PROFILES] ") + pluralForm(loaded, kLoaded) + " " + countOf(loaded, kProfiles) + " из файла " +
            filePath_);
    if (damaged) {
        notice("Файл профилей " + filePath_ + " прочитан не полностью: перед первым сохранением он будет сохранён "
               "рядом как " + filePath_ + ".bad-<время>");
    }
    profiles_ = std::move(reading.decoded.value().profiles);
    return {};
}

std::vector<ProfileRef> ProfilesStorage::GetProfiles() const {
    std::vector<ProfileRef> copy;
    {
        std::shared_lock lock(mu_);
        copy = profiles_;
    }
    sortNewestFirst(copy);
    return copy;
}

Error ProfilesStorage::UpsertProfile(const ConnectionProfile& profile) {
    std::unique_lock lock(mu_);
    diagLog("[PROFILES] Добавляем/обновляем профиль SN: " + profile.SerialNumber);
    auto record = std::make_shared<const ConnectionProfile>(profile);
    upsertInto(profiles_, record);
    upsertInto(unsaved_, record);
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
    unsaved_.clear();
    const StoreLock fileLock(filePath_);
    if (fileLock.error()) return writeFailed(fileLock.error());
    const Result<std::string> file = readFile(filePath_, kMaxProfilesFileBytes, FileKinds::RegularOnly);
    if (!file.error().is(kFileMissing) && (!file.ok() || !readProfilesText(file.value()).complete())) {
        if (Error err = keepDamagedFileLocked()) return writeFailed(err);
    }
    return saveProfilesLocked();
}

// Moves the file that could not be read completely aside, under the store's
// file lock, so that the save about to follow does not write over what it
// still holds.
Error ProfilesStorage::keepDamagedFileLocked() {
    std::string kept = filePath_ + ".bad-" + fileTimeStamp();
    for (int n = 2; fs::exists(pathFromUtf8(kept)); ++n) {
        kept = filePath_ + ".bad-" + fileTimeStamp() + "-" + std::to_string(n);
    }
    std::error_code ec;
    fs::rename(pathFromUtf8(filePath_), pathFromUtf8(kept), ec);
    if (ec) {
        return Error("не удалось сохранить прочитанный не полностью файл профилей как " + kept + ": " +
                     systemErrorText(ec) + "; файл не перезаписан");
    }
    notice("Файл профилей был прочитан не полностью; прежний файл сохранён как " + kept);
    return {};
}

Error ProfilesStorage::writeFailed(const Error& err) const {
    diagLog("[PROFILES] Ошибка записи файла профилей (" + filePath_ + "): " + err.message());
    return Error::wrap("ошибка записи файла профилей", err);
}

// Called with the store's file lock held.
Error ProfilesStorage::saveProfilesLocked() {
    const std::string count = countOf(static_cast<int64_t>(profiles_.size()), kProfiles);
    diagLog("[PROFILES] Сохраняем " + count + " в файл " + filePath_);
    removeStaleTemporaries(filePath_);
    // Encoding cannot fail: invalid UTF-8 in a text is replaced, not refused.
    if (Error err = replaceFile(filePath_, encodeProfiles(profiles_))) return writeFailed(err);
    diagLog(std::string("[PROFILES] Успешно ") + pluralForm(static_cast<int64_t>(profiles_.size()), kSaved) + " " +
            count);
    unsaved_.clear();
    return {};
}

// Another program (the command-line tool, a second window) may have saved
// since this store read the file: under the file lock the list is read
// again and this store's unsaved profiles are laid over it, so neither
// side's new profiles are lost. A file that cannot be read leaves the list
// as this store has it; a missing or damaged one counts as empty.
Error ProfilesStorage::saveAndLimitLocked() {
    const StoreLock fileLock(filePath_);
    if (fileLock.error()) return writeFailed(fileLock.error());
    const Result<std::string> file = readFile(filePath_, kMaxProfilesFileBytes, FileKinds::RegularOnly);
    if (file.ok() || file.error().is(kFileMissing)) {
        std::vector<ProfileRef> merged;
        if (file.ok()) {
            FileReading reading = readProfilesText(file.value());
            if (reading.decoded.ok()) merged = std::move(reading.decoded.value().profiles);
            // What could not be read is kept beside, never written over.
            if (!reading.complete()) {
                if (Error err = keepDamagedFileLocked()) return writeFailed(err);
            }
        }
        for (const ProfileRef& p : unsaved_) upsertInto(merged, p);
        profiles_ = std::move(merged);
    } else {
        // A file that is there but cannot be read is not written over either.
        if (Error err = keepDamagedFileLocked()) return writeFailed(err);
    }
    if (profiles_.size() > kMaxProfiles) {
        sortNewestFirst(profiles_);
        profiles_.resize(kMaxProfiles);
    }
    return saveProfilesLocked();
}

std::string chooseProfilesFolder(const ProfilesFolderInputs& in) {
    if (!in.overrideDir.empty()) return in.overrideDir;
    std::string executable = ".";
    if (in.executable.ok()) {
        executable = in.executable.value();
    } else {
        diagLog("[PROFILES] Ошибка получения пути к исполняемому файлу: " +
                in.executable.error().message());
    }
    bool scratchBuild = executable.find("Temp") != std::string::npos;
    for (const auto& part : pathFromUtf8(executable)) {
        if (part == kBuildFolderMarker) scratchBuild = true;
    }
    if (scratchBuild) {
        if (in.workingDir.ok()) return in.workingDir.value();
        diagLog("[PROFILES] Ошибка получения рабочей директории: " + in.workingDir.error().message());
        return ".";
    }
    std::string folder = executable == "." ? "." : utf8FromPath(pathFromUtf8(executable).parent_path());
    if (folder.empty()) folder = ".";
    // An installed program keeps nothing beside itself, even when run as root:
    // /usr belongs to the package manager.
    const bool installed = folder.ends_with("/usr/bin") || folder.ends_with("/usr/local/bin");
    if ((installed || !in.executableDirWritable) && !in.userConfigDir.empty()) return in.userConfigDir;
    return folder;
}

namespace {

std::once_flag storeOnce;
ProfilesStorage* store = nullptr;

// initProfilesStorage: runs once, even when several threads arrive together.
ProfilesStorage& profilesStorage() {
    std::call_once(storeOnce, [] {
        static ProfilesStorage instance(chooseProfilesFolder(gatherProfilesFolderInputs()));
        (void)instance.LoadProfiles();
        store = &instance;
    });
    return *store;
}

}  // namespace

void setProfileNotices(std::function<void(const std::string& line)> sink) {
    std::lock_guard lock(noticeMu);
    noticeSink() = std::move(sink);
}

Error LoadProfiles() { return profilesStorage().LoadProfiles(); }
std::vector<ProfileRef> GetProfiles() { return profilesStorage().GetProfiles(); }
Error UpsertProfile(const ConnectionProfile& p) { return profilesStorage().UpsertProfile(p); }
ProfileRef FindProfile(const std::string& serial) { return profilesStorage().FindProfile(serial); }
Error ClearProfiles() { return profilesStorage().ClearProfiles(); }

}  // namespace ts::app
