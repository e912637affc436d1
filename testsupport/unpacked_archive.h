// A tar.gz the program wrote, unpacked again with the system's tar into a
// folder of its own. Header-only: the tests that use it link the app layer.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/support/run_program.h"
#include "testsupport/temp_dir.h"

namespace ts::testsupport {

class UnpackedArchive {
public:
    // Unpacks `archive`; the names of the files it held.
    std::set<std::string> unpack(const std::string& archive) {
        auto run = app::runProgram({"tar", "-xzf", archive, "-C", dir_.path()});
        EXPECT_TRUE(run.ok() && run.value().exitCode == 0)
            << (run.ok() ? run.value().errorOutput : run.error().message());
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // The text of one unpacked file; empty when it is not there.
    std::string part(const std::string& name) const { return fileText(dir_.file(name)); }

private:
    TempDir dir_;
};

}  // namespace ts::testsupport
