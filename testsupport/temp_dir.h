// A fresh folder under the system's temporary directory, removed with its
// files afterwards, and plain whole-file reads and writes for the tests.
#pragma once

#include <optional>
#include <string>

#include "common/temp_folder.h"

namespace ts::testsupport {

class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // The path of `name` inside the folder.
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes `content` to `name` inside the folder and returns its path.
    std::string write(const std::string& name, const std::string& content) const;

private:
    std::optional<TempFolder> folder_;  // none when no folder could be made
    std::string path_;                  // with forward slashes, as the tests join names
};

// The file's content; empty when it cannot be read.
std::string fileText(const std::string& path);
void writeFileText(const std::string& path, const std::string& content);

}  // namespace ts::testsupport
