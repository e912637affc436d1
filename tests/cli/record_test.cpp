// tallyscope-cli --record: the trace of a run against the simulated register.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "common/version.h"
#include "testsupport/loopback_register.h"
#include "testsupport/temp_dir.h"
#include "testsupport/trace_lines.h"

namespace ts::clitest {
namespace {

using nlohmann::json;

using testsupport::traceLines;

std::vector<std::string> eventNames(const std::vector<json>& lines) {
    std::vector<std::string> names;
    for (size_t i = 1; i < lines.size(); ++i) names.push_back(lines[i].value("event", "?"));
    return names;
}

class CliRecord : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(loopback.start()); }

    // Puts "-t <target> --timeout 10000" ahead of the caller's arguments.
    CliRun cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"-t", loopback.target(), "--timeout", "10000"});
        return runCli(args);
    }
    std::vector<json> trace() const { return traceLines(testsupport::fileText(path)); }

    testsupport::LoopbackRegister loopback;
    testsupport::TempDir files;
    // files is declared before path, so the temporary directory exists when path is initialized
    // from it.
    std::string path = files.file("trace.jsonl");
};

TEST_F(CliRecord, InfoRunIsTracedAndPrintsTheSame) {
    const CliRun plain = cli({"info"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    // Answers in pieces, as a slow register sends them.
    loopback.faults.setChunked(16);
    const CliRun recorded = cli({"--record", path, "info"});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    EXPECT_EQ(recorded.out, plain.out);

    const auto lines = trace();
    // A trace has at least a header, a connect event and a disconnect event.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0]["program"], "tallyscope-cli");
    EXPECT_EQ(lines[0]["version"], kVersion);
    for (const json& line : lines) ASSERT_TRUE(line.is_object());
    const auto names = eventNames(lines);
    EXPECT_EQ(names.front(), "connect");
    EXPECT_EQ(names.back(), "disconnect");
    EXPECT_EQ(lines[1]["link"], "tcp " + loopback.target());

    // Every command is answered before the next one goes; a long answer comes in several reads.
    size_t commands = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] != "tx") continue;
        ++commands;
        size_t rx = 0, bytes = 0;
        // Counts the rx events that follow each tx. Because names is shifted by one, names[j] is
        // lines[j+1]: a tx at names[3] is lines[4], and its rx texts are lines[5], lines[6] and so
        // on.
        for (; i + 1 + rx < names.size() && names[i + 1 + rx] == "rx"; ++rx) {
            bytes += lines[i + 2 + rx]["text"].get<std::string>().size();
        }
        // With 16-byte pieces, an answer longer than 32 bytes must take at least two reads. For
        // example, 40 bytes arrive as 16+16+8.
        EXPECT_GE(rx, bytes > 32 ? 2u : 1u) << "after " << lines[i + 1].dump();
    }
    // The loopback has counted the commands of both runs. Both runs sent the same commands, so
    // half the total belongs to the recorded run.
    EXPECT_EQ(commands, loopback.commands().size() / 2) << "the plain run sent as many";

    const auto identity = std::find(names.begin(), names.end(), "identity");
    ASSERT_NE(identity, names.end());
    // The +1 turns an index in names into the matching index in lines.
    const json& who = lines[static_cast<size_t>(identity - names.begin()) + 1]["identity"];
    EXPECT_NE(plain.out.find(who["serial"].get<std::string>()), std::string::npos) << who.dump();
    EXPECT_NE(plain.out.find(who["model"].get<std::string>()), std::string::npos) << who.dump();
}

TEST_F(CliRecord, SilentRegisterIsACommandThenAnError) {
    loopback.faults.silenceNext(1);
    // The first command gets no answer, and a 300 ms timeout ends the wait early.
    const CliRun run = runCli({"-t", loopback.target(), "--timeout", "300", "--record", path, "raw", "<GET DEV='?'/>"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const auto lines = trace();
    EXPECT_EQ(eventNames(lines), (std::vector<std::string>{"connect", "tx", "error"}));
    // Four lines in all: the header, then connect, tx and error, with no rx and no disconnect.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2]["text"], "<GET DEV='?'/>");
    EXPECT_NE(run.err.find(lines[3]["error"].get<std::string>()), std::string::npos) << run.err;
}

TEST_F(CliRecord, UnwritableFileIsRefusedBeforeTheRegisterIsAsked) {
    const std::string unwritable = files.file("no-such-folder/trace.jsonl");
    const CliRun run = cli({"--record", unwritable, "info"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("--record"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(unwritable), std::string::npos) << run.err;
    // No command reached the loopback, so the file was checked before any connection was made.
    EXPECT_TRUE(loopback.commands().empty());
}

#ifdef TALLYSCOPE_PATH
// The window connects at start, settles, saves a screenshot and quits; its trace went to the file meanwhile.
TEST_F(CliRecord, DesktopProgramRecordsItsConnections) {
    // env runs the program with the offscreen Qt platform and with its profiles kept in the
    // temporary directory.
    const std::vector<std::string> start{"/usr/bin/env", "QT_QPA_PLATFORM=offscreen",
                                         "TALLYSCOPE_PROFILES_DIR=" + files.path(), TALLYSCOPE_PATH};
    std::vector<std::string> argv = start;
    argv.insert(argv.end(), {"--connect", loopback.target(), "--record", path, "--screenshot", files.file("w.png")});
    const CliRun run = runProgram(argv);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const auto lines = trace();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0]["program"], "tallyscope");
    const auto names = eventNames(lines);
    EXPECT_EQ(names.front(), "connect");
    // lines[2] is the first tx, the one right after connect.
    EXPECT_EQ(lines[2]["text"], "<GET DEV='?'/>") << "the identification's first command";
    const auto identity = std::find(names.begin(), names.end(), "identity");
    ASSERT_NE(identity, names.end());
    EXPECT_EQ(lines[static_cast<size_t>(identity - names.begin()) + 1]["identity"]["serial"], "0493001234");

    // This run has an unwritable trace path and no --connect. It must exit with 2 and name the
    // path.
    argv = start;
    argv.insert(argv.end(), {"--record", files.file("no-such-folder/trace.jsonl")});
    const CliRun refused = runProgram(argv);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("no-such-folder/trace.jsonl"), std::string::npos) << refused.err;
}
#endif

}  // namespace
}  // namespace ts::clitest
