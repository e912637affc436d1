/*
 * Tests the POSIX readFile and replaceFile in a fresh TempDir. It covers limits on files with and
 * without a known size, and the error kinds and messages for missing files, FIFOs and folders. It
 * also checks that replacing leaves only the target, with mode 0644, after success, and leaves no
 * temporary after a failure.
 */
#include "common/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "testsupport/temp_dir.h"

namespace ts {
namespace {

using testsupport::fileText;
using testsupport::TempDir;
namespace fs = std::filesystem;

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ReadFile, WholeContentWithinTheLimit) {
    TempDir dir;
    // 40003 bytes including a zero byte, so the exact limit passes and one byte less is refused by
    // the size check.
    const std::string path = dir.write("a.txt", std::string("x\0y", 3) + std::string(40000, 'z'));
    auto read = readFile(path, 40003);
    ASSERT_TRUE(read.ok()) << read.error().message();
    EXPECT_EQ(read.value(), fileText(path));

    auto tooLarge = readFile(path, 40002);
    ASSERT_FALSE(tooLarge.ok());
    EXPECT_TRUE(tooLarge.error().is(kFileTooLarge));
    EXPECT_EQ(tooLarge.error().message(), "файл " + path + " больше 40002 байт");
}

TEST(ReadFile, FilesWithoutAKnownSizeAreBoundedToo) {
    // /dev/zero never ends, so only the running limit inside the read loop stops it.
    auto zero = readFile("/dev/zero", 100000);
    ASSERT_FALSE(zero.ok());
    EXPECT_TRUE(zero.error().is(kFileTooLarge));

    auto status = readFile("/proc/self/status", 1 << 20);  // stat says 0 bytes
    ASSERT_TRUE(status.ok()) << status.error().message();
    EXPECT_NE(status.value().find("VmRSS:"), std::string::npos);
}

TEST(ReadFile, MissingFifoAndFolder) {
    TempDir dir;
    auto missing = readFile(dir.file("none.json"), 100);
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().is(kFileMissing));
    // Kinds are told apart across layers: a missing file is no OFD client error.
    for (int ofdKind = kKindInvalidFNNumber; ofdKind <= kKindTimeout; ++ofdKind) {
        EXPECT_FALSE(missing.error().is(ofdKind)) << ofdKind;
    }
    EXPECT_EQ(missing.error().message(), "не удалось открыть файл " + dir.file("none.json") + ": No such file or directory");

    // A FIFO nobody writes to does not hold the reader at the open.
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The non-blocking open returns at once and the read finds no writer, so the content is empty.
    auto fromFifo = readFile(fifo, 100);
    ASSERT_TRUE(fromFifo.ok()) << fromFifo.error().message();
    EXPECT_EQ(fromFifo.value(), "");
    for (const std::string& path : {fifo, dir.path()}) {
        auto refused = readFile(path, 100, FileKinds::RegularOnly);
        ASSERT_FALSE(refused.ok()) << path;
        EXPECT_TRUE(refused.error().is(kFileNotRegular)) << refused.error().message();
    }
    // With FileKinds::Any a folder still opens, but reading it fails.
    EXPECT_FALSE(readFile(dir.path(), 100).ok());  // reading a folder fails
}

TEST(ReplaceFile, NewContentWholeAndNothingLeftBeside) {
    TempDir dir;
    const std::string path = dir.file("sub/folder/state.json");  // folders made on the way
    ASSERT_FALSE(replaceFile(path, "first"));
    ASSERT_FALSE(replaceFile(path, "second, longer"));
    EXPECT_EQ(fileText(path), "second, longer");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    // Only the target remains, so every temporary was renamed away.
    EXPECT_EQ(namesIn(dir.file("sub/folder")), std::vector<std::string>{"state.json"});
}

TEST(ReplaceFile, FailureLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    // A folder stands where the file should go: the rename is refused.
    const std::string blocked = dir.file("blocked");
    fs::create_directories(blocked + "/inside");
    // The rename onto a non-empty folder fails, and the clean-up has to remove the temporary.
    const Error err = replaceFile(blocked, "x");
    ASSERT_TRUE(err);
    EXPECT_EQ(err.message().rfind("не удалось записать файл " + blocked + ": rename: ", 0), 0u) << err.message();
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"blocked"});

    // A file stands where the folder should be.
    dir.write("plain", "keep");
    // create_directories cannot make a folder where a file stands, so mkstemp fails and the
    // existing file is left untouched.
    EXPECT_TRUE(replaceFile(dir.file("plain/x.json"), "x"));
    EXPECT_EQ(fileText(dir.file("plain")), "keep");
}

}  // namespace
}  // namespace ts
