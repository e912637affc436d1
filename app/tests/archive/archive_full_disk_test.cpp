// A disk that fills up during an export, the process's file size limit
// standing in for it: the export stops at the first row that does not fit
// and says where, and continued once there is room the file is the archive
// an export in one go writes.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "app/tests/archive/archive_fixture.h"

namespace ts::app {
namespace {

using testing::ArchiveTest;
using testing::kSmallArchiveSize;
using testsupport::fileText;

TEST_F(ArchiveTest, AFullDiskStopsTheExportWhereTheFileEnds) {
    const std::string whole = reference(ArchiveFormat::JsonLines);
    const std::string path = dir.file("full.jsonl");
    // Room for two rows and part of the third.
    const size_t secondRowEnd = whole.find('\n', whole.find('\n') + 1) + 1;
    ASSERT_LT(secondRowEnd + 100, whole.size());

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = secondRowEnd + 100;
    // Past the limit a write fails with EFBIG instead of the signal ending the process.
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto stopped = run(path, ArchiveFormat::JsonLines);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);

    ASSERT_TRUE(stopped.ok()) << stopped.error().message();
    ASSERT_TRUE(stopped.value().stoppedBy);
    EXPECT_EQ(stopped.value().stoppedBy->message(), "не удалось записать файл " + path);
    EXPECT_EQ(stopped.value().written, 2);
    EXPECT_EQ(stopped.value().nextNumber, 3);
    EXPECT_EQ(fileText(path), whole.substr(0, secondRowEnd + 100)) << "the rows as far as they fit";

    auto resumed = run(path, ArchiveFormat::JsonLines);
    ASSERT_TRUE(resumed.ok()) << resumed.error().message();
    EXPECT_EQ(resumed.value().resumedAfter, 2);
    EXPECT_EQ(resumed.value().written, kSmallArchiveSize - 2);
    EXPECT_EQ(fileText(path), whole);
}

}  // namespace
}  // namespace ts::app
