#include "testsupport/temp_dir.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "common/files.h"

namespace ts::testsupport {

// A name nobody has taken, made by create_directory's refusal of one that
// exists (what mkdtemp does, on every system).
TempDir::TempDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const fs::path candidate = base / ("tallyscope-test-" + std::to_string(random() % 1000000000));
        if (fs::create_directory(candidate, ec)) path_ = candidate.generic_string();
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
