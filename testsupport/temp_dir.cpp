#include "testsupport/temp_dir.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "common/files.h"

namespace ts::testsupport {

// A new folder of a random name in the system's temporary folder (mkdtemp's
// job, done the same way on every system: creating a folder is atomic).
TempDir::TempDir() {
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::temp_directory_path(ec);
    if (ec) return;
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[40];
        std::snprintf(name, sizeof name, "tallyscope-test-%016llx", static_cast<unsigned long long>(random()));
        const std::filesystem::path candidate = parent / name;
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate.generic_string();
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& content) const {
    const std::string path = file(name);
    writeFileText(path, content);
    return path;
}

std::string fileText(const std::string& path) { return readFile(path, SIZE_MAX).valueOr(""); }

void writeFileText(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

}  // namespace ts::testsupport
