#include "testsupport/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <cstdint>
#include <fstream>

#include "common/files.h"

namespace ts::testsupport {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tallyscope-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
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
