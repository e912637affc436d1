// Another program of the system run and read back: the archive tool's
// complaint, the neighbour table's listing.
#include "app/support/run_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"

namespace ts::app {
namespace {

// Writes "out" to its standard output, "err" to its standard error, exits 3.
const std::vector<std::string> kBothStreams =
#ifdef _WIN32
    {"cmd", "/c", "echo out& echo err 1>&2& exit 3"};
#else
    {"sh", "-c", "echo out; echo err >&2; exit 3"};
#endif

TEST(RunProgram, ReadsBackTheStreamAskedForAndDropsTheOther) {
    auto complaint = runProgram(kBothStreams);
    ASSERT_TRUE(complaint.ok()) << complaint.error().message();
    EXPECT_EQ(complaint.value().exitCode, 3);
    EXPECT_EQ(trim(complaint.value().errorOutput), "err");
    EXPECT_EQ(complaint.value().output, "");

    auto listing = runProgram(kBothStreams, ReadBack::Output);
    ASSERT_TRUE(listing.ok()) << listing.error().message();
    EXPECT_EQ(listing.value().exitCode, 3);
    EXPECT_EQ(trim(listing.value().output), "out");
    EXPECT_EQ(listing.value().errorOutput, "");
}

TEST(RunProgram, AProgramThatIsNotThereIsNamed) {
    auto run = runProgram({"tallyscope-no-such-program"});
    ASSERT_FALSE(run.ok());
    EXPECT_NE(run.error().message().find("программа tallyscope-no-such-program не найдена"), std::string::npos)
        << run.error().message();
}

}  // namespace
}  // namespace ts::app
