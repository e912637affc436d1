// The window tests run with a QApplication (offscreen), profiles in a
// temporary folder and a fast monitor.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/kkt_monitor.h"

int main(int argc, char** argv) {
    std::string folder = (std::filesystem::temp_directory_path() / "tallyscope-gui-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) return 1;
    // Before the first use of the profile store, which reads it once.
    ::setenv("TALLYSCOPE_PROFILES_DIR", folder.c_str(), 1);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ts::app::setMonitorTiming({std::chrono::milliseconds(20), std::chrono::milliseconds(50)});

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return result;
}
