// support-bundle end to end: tallyscope-cli against the simulated register on
// a loopback port, its archive unpacked again with the system's tar.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "common/json.h"
#include "common/version.h"
#include "testsupport/loopback_register.h"
#include "testsupport/raw_tcp_peer.h"
#include "testsupport/temp_dir.h"
#include "testsupport/unpacked_archive.h"

namespace ts::clitest {
namespace {

// The register listens afresh for each test; cli takes the target so that a test can point it at a
// port nothing listens on.
class SupportBundleCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(loopback.start()); }

    CliRun cli(const std::string& target, std::vector<std::string> args) {
        // The connection options go before the test's own arguments, so they come before the
        // subcommand.
        args.insert(args.begin(), {"-t", target, "--timeout", "10000"});
        return runCli(args);
    }

    // unpack returns the names of the archive's entries; part gives the text of one unpacked
    // entry.
    std::set<std::string> unpack(const std::string& archive) { return unpacked.unpack(archive); }
    std::string part(const std::string& name) const { return unpacked.part(name); }

    testsupport::LoopbackRegister loopback;
    testsupport::TempDir files;
    testsupport::UnpackedArchive unpacked;
};

TEST_F(SupportBundleCli, WritesTheArchiveAndSaysWhatItHolds) {
    const std::string path = files.file("support.tar.gz");
    const CliRun run = cli(loopback.target(), {"support-bundle", path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Сохранено для поддержки: " + path + "\n"), std::string::npos) << run.out;
    // Every one of these files must appear in the output as an indented name followed by a dash
    // and its description.
    for (const char* file : {"info.txt", "settings.json", "fn_status.json", "ofd_status.json", "health.txt",
                             "trace.jsonl", "log.txt", "version.txt", "README.txt"}) {
        EXPECT_NE(run.out.find(std::string("  ") + file + " — "), std::string::npos) << file << "\n" << run.out;
    }

    const std::set<std::string> names = unpack(path);
    // Exactly nine entries: none besides the nine listed above.
    EXPECT_EQ(names.size(), 9u);
    EXPECT_NE(part("version.txt").find(std::string("tallyscope-cli ") + kVersion), std::string::npos);
    // The same texts the other commands print.
    EXPECT_EQ(part("info.txt"), cli(loopback.target(), {"info"}).out);
    EXPECT_EQ(part("settings.json"), cli(loopback.target(), {"settings", "export"}).out);
    EXPECT_EQ(part("fn_status.json"), cli(loopback.target(), {"get", "fn"}).out);
    EXPECT_EQ(part("ofd_status.json"), cli(loopback.target(), {"get", "ofd-status"}).out);
    // The command's own link lines.
    EXPECT_NE(part("log.txt").find(">> TX: <GET VER='?'/>"), std::string::npos) << part("log.txt");
    EXPECT_NE(part("log.txt").find("<< RX: <ANS VER='3.2.17' SERIAL='0493001234'"), std::string::npos);
}

// The trace in the archive is this command's traffic: with --record, the
// same events the file got, up to the archive's making.
TEST_F(SupportBundleCli, HoldsTheTraceOfItsOwnTraffic) {
    const std::string path = files.file("support.tar.gz");
    const std::string recorded = files.file("trace.jsonl");
    // --record also writes the trace to its own file, which the test compares with the archive's
    // copy below.
    const CliRun run = cli(loopback.target(), {"--record", recorded, "support-bundle", path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    unpack(path);
    const std::string trace = part("trace.jsonl");
    std::vector<nlohmann::json> events;
    // Splits on newlines; text after the last newline is not read, and every complete line must
    // parse as JSON.
    for (size_t start = 0, end; (end = trace.find('\n', start)) != std::string::npos; start = end + 1) {
        auto line = parseJson(trace.substr(start, end - start));
        ASSERT_TRUE(line.ok()) << line.error().message();
        events.push_back(line.value());
    }
    // At least the program header, the connect event and one more event.
    ASSERT_GT(events.size(), 2u);
    EXPECT_EQ(events[0].value("program", ""), "tallyscope-cli");
    EXPECT_EQ(events[0].value("version", ""), kVersion);
    EXPECT_EQ(events[1].value("event", ""), "connect");
    EXPECT_EQ(events[1].value("link", ""), "tcp " + loopback.target());
    // Looks through every event for the version query that was sent.
    bool askedVersion = false;
    for (const auto& e : events)
        askedVersion |= e.value("event", "") == "tx" && e.value("text", "") == "<GET VER='?'/>";
    EXPECT_TRUE(askedVersion) << trace;

    const std::string file = testsupport::fileText(recorded);
    // The recorded file begins with the archive's trace and may go on past it, since the archive
    // is made before the command ends.
    EXPECT_EQ(file.substr(0, trace.size()), trace);
}

// The register does not answer: the archive is made all the same, its parts
// saying why, and the connection's error is on standard error.
TEST_F(SupportBundleCli, AnUnreachableRegisterStillGivesTheArchive) {
    const std::string path = files.file("support.tar.gz");
    // A port nothing listens on, so the connection is refused.
    const std::string target = "127.0.0.1:" + std::to_string(testsupport::closedLoopbackPort());
    const CliRun run = cli(target, {"support-bundle", path});
    // A failed connection still ends with exit code 0 because the archive was written.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("ошибка подключения TCP"), std::string::npos) << run.err;
    const std::set<std::string> names = unpack(path);
    // Without an answer, info.error.txt holds the reason in place of info.txt.
    EXPECT_EQ(names.count("info.error.txt"), 1u);
    EXPECT_NE(part("info.error.txt").find("ошибка подключения TCP"), std::string::npos);
    EXPECT_EQ(names.count("version.txt"), 1u);
    // The trace of the connection that failed, what support needs most.
    ASSERT_EQ(names.count("trace.jsonl"), 1u);
    EXPECT_NE(part("trace.jsonl").find("\"event\":\"error\""), std::string::npos) << part("trace.jsonl");
}

TEST_F(SupportBundleCli, WithoutAFileIsAUsageError) {
    // Without a file argument the command is a usage error, exit 2, and the register receives no
    // commands.
    const CliRun run = cli(loopback.target(), {"support-bundle"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("support-bundle ожидает один аргумент: ФАЙЛ"), std::string::npos) << run.err;
    EXPECT_TRUE(loopback.commands().empty());
}

}  // namespace
}  // namespace ts::clitest
