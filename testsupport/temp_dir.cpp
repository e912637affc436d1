/*
 * Makes a temporary folder, and reads and writes whole files for the tests.
 */
#include "testsupport/temp_dir.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

#include "common/files.h"

namespace ts::testsupport {

TempDir::TempDir() {
    auto folder = TempFolder::create("tallyscope-test-");
    // On failure folder_ stays empty and path_ stays "", so file("a") gives "/a".
    if (!folder.ok()) return;
    folder_.emplace(std::move(folder.value()));
    path_ = folder_->path();
#ifdef _WIN32
    // Backslashes become forward slashes, as file() joins names with '/'.
    std::replace(path_.begin(), path_.end(), '\\', '/');
#endif
}

std::string TempDir::write(const std::string& name, const std::string& content) const {
    const std::string path = file(name);
    writeFileText(path, content);
    return path;
}

// SIZE_MAX sets no size limit. A failed read gives "".
std::string fileText(const std::string& path) { return readFile(path, SIZE_MAX).valueOr(""); }

void writeFileText(const std::string& path, const std::string& content) {
    // Binary mode writes the content byte for byte. A file that cannot be opened is not reported.
    std::ofstream(path, std::ios::binary) << content;
}

}  // namespace ts::testsupport
