/*
 * Creates a uniquely named folder under the system temporary folder and removes it recursively
 * when its owning TempFolder is destroyed. create tries random eight-character names and keeps the
 * first one it manages to create. Moving a TempFolder empties the source's path, so only the new
 * owner removes the folder.
 */
#include "common/temp_folder.h"

#include <filesystem>
#include <random>
#include <system_error>

#include "common/system_error_text.h"
#include "common/utf8_path.h"

namespace ts {
namespace {

namespace fs = std::filesystem;

constexpr int kAttempts = 16;

std::string randomName() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    // sizeof counts the closing zero, so the highest index is sizeof minus 2, the last of the 36
    // characters.
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    std::string name;
    for (int i = 0; i < 8; ++i) name += kLetters[pick(random)];
    return name;
}

}  // namespace

Result<TempFolder> TempFolder::create(const std::string& prefix) {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) return Error("не найдена папка временных файлов: " + systemErrorText(ec));
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const fs::path folder = base / pathFromUtf8(prefix + randomName());
        // create_directory returns false without setting ec when the name is already a folder, so
        // only that case tries another name; a real error stops at once.
        if (fs::create_directory(folder, ec)) return TempFolder(utf8FromPath(folder));
        if (ec) return Error("не удалось создать папку " + utf8FromPath(folder) + ": " + systemErrorText(ec));
    }
    // All 16 names were already taken.
    return Error("не удалось создать временную папку в " + utf8FromPath(base));
}

TempFolder::TempFolder(TempFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

TempFolder::~TempFolder() {
    // A moved-from object removes nothing.
    if (path_.empty()) return;
    std::error_code ec;
    // What cannot be removed stays in the temporary folder, where the system cleans up.
    fs::remove_all(pathFromUtf8(path_), ec);
}

std::string TempFolder::file(const std::string& name) const {
    return utf8FromPath(pathFromUtf8(path_) / pathFromUtf8(name));
}

}  // namespace ts
