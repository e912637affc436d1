// The window tests run with a QApplication (offscreen), profiles in a
// temporary folder.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

#include "testsupport/temp_dir.h"

int main(int argc, char** argv) {
    const ts::testsupport::TempDir folder;
    if (folder.path().empty()) return 1;
    // Before the first use of the profile store, which reads it once.
    ::setenv("TALLYSCOPE_PROFILES_DIR", folder.path().c_str(), 1);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
