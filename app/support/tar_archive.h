// A folder packed into one .tar.gz by the system's own tar (Linux has it;
// Windows 10 and later ship tar.exe), never by a format written here.
#pragma once

#include <string>

#include "common/error.h"

namespace ts::app {

inline constexpr const char* kTarTool = "tar";

// "tar -czf ARCHIVE -C FOLDER .": everything in `folder`, named relative to
// it. `tool` is the program to run (tests name one that is not there).
// Errors: the tool missing ("программа tar не найдена: …"), or failing with
// its exit code and what it said.
Error packFolder(const std::string& folder, const std::string& archivePath, const std::string& tool = kTarTool);

}  // namespace ts::app
