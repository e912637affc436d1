// The Windows forms of whole-file reading and replacing, and the UTF-8 ⇄
// UTF-16 crossing they stand on: Cyrillic paths, which the ANSI calls of the
// C library would spoil, are the case that shows a fault.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/utf8_path.h"
#include "common/windows_text.h"

namespace ts {
namespace {

namespace fs = std::filesystem;

// A fresh folder with a Cyrillic name under the system's temporary folder.
class CyrillicFolder : public testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / (L"tallyscope-файлы-" + std::to_wstring(::GetCurrentProcessId()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string path(const std::string& name) const { return utf8FromPath(root_) + "\\" + name; }
    std::vector<std::string> names(const std::string& folder) const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(pathFromUtf8(folder))) {
            out.push_back(utf8FromPath(entry.path().filename()));
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path root_;
};

TEST(WindowsText, Utf8AndUtf16BothWays) {
    const std::string text = "Касса №1 — ККТ 😀";
    EXPECT_EQ(wideFromUtf8(text), L"Касса №1 — ККТ 😀");
    EXPECT_EQ(utf8FromWide(wideFromUtf8(text)), text);
    EXPECT_EQ(wideFromUtf8(""), L"");
    // The system's words come back in UTF-8, without the line break.
    const std::string notFound = windowsErrorText(ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(notFound.empty());
    EXPECT_EQ(notFound.find('\n'), std::string::npos);
    EXPECT_EQ(utf8FromWide(wideFromUtf8(notFound)), notFound);
}

TEST_F(CyrillicFolder, ReplaceMakesFoldersAndLeavesNothingBeside) {
    const std::string file = path("Папка\\профили.json");
    ASSERT_FALSE(replaceFile(file, "первый"));
    ASSERT_FALSE(replaceFile(file, "второй, длиннее"));  // over an existing file
    auto read = readFile(file, 1000);
    ASSERT_TRUE(read.ok()) << read.error().message();
    EXPECT_EQ(read.value(), "второй, длиннее");
    EXPECT_EQ(names(path("Папка")), std::vector<std::string>{"профили.json"});

    auto tooLarge = readFile(file, 5);
    ASSERT_FALSE(tooLarge.ok());
    EXPECT_TRUE(tooLarge.error().is(kFileTooLarge));
}

TEST_F(CyrillicFolder, MissingFolderAndBlockedReplace) {
    auto missing = readFile(path("нет.json"), 100);
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().is(kFileMissing));
    EXPECT_EQ(missing.error().message().rfind("не удалось открыть файл " + path("нет.json") + ": ", 0), 0u);

    auto folder = readFile(utf8FromPath(root_), 100, FileKinds::RegularOnly);
    ASSERT_FALSE(folder.ok());
    EXPECT_TRUE(folder.error().is(kFileNotRegular));

    // A folder stands where the file should go: the rename is refused and the
    // temporary goes away.
    const std::string blocked = path("занято");
    fs::create_directories(pathFromUtf8(blocked + "\\внутри"));
    const Error err = replaceFile(blocked, "x");
    ASSERT_TRUE(err);
    EXPECT_EQ(err.message().rfind("не удалось записать файл " + blocked + ": rename: ", 0), 0u) << err.message();
    EXPECT_EQ(names(utf8FromPath(root_)), std::vector<std::string>{"занято"});
}

}  // namespace
}  // namespace ts
