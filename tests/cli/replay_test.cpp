// Record and replay end to end: tallyscope-cli --record against the simulated
// register with faults on its link, tallyscope-sim --replay of that trace, and
// the same command line against the replay.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "child_process.h"
#include "cli_runner.h"
#include "driver/trace/trace_reader.h"
#include "testsupport/eventually.h"
#include "testsupport/loopback_register.h"
#include "testsupport/serial_device.h"
#include "testsupport/temp_dir.h"

namespace ts::clitest {
namespace {

class RecordReplay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(loopback.start());
        target = loopback.target();
    }

    // The command line against the simulated register, recording its trace.
    CliRun record(const std::vector<std::string>& args) {
        std::vector<std::string> all{"--record", trace, "-t", target};
        all.insert(all.end(), args.begin(), args.end());
        return runCli(all);
    }
    // The simulator replaying the trace on the register's own address (which
    // the error messages name), started once the register is gone. The lines
    // `before` must come ahead of the one saying where it listens.
    void startReplay(const std::vector<std::string>& options = {}, const std::vector<std::string>& before = {}) {
        loopback.stop();
        std::vector<std::string> argv{TALLYSCOPE_SIM_PATH, "--replay", trace, "--listen", target};
        argv.insert(argv.end(), options.begin(), options.end());
        replay = std::make_unique<ChildProcess>(argv);
        for (const std::string& line : before) {
            ASSERT_FALSE(replay->waitForLine(std::regex("^" + line + "$")).empty()) << "no line: " << line;
        }
        ASSERT_FALSE(replay->waitForLine(std::regex("^Регистратор слушает TCP")).empty()) << "the replay did not start";
    }
    CliRun againstReplay(const std::vector<std::string>& args) {
        std::vector<std::string> all{"-t", target};
        all.insert(all.end(), args.begin(), args.end());
        return runCli(all);
    }
    // The replay's next line of its own ("replay: …").
    std::string nextReplayLine() {
        const auto match = replay->waitForLine(std::regex("^replay: .*"));
        return match.empty() ? "" : match.str(0);
    }

    testsupport::LoopbackRegister loopback;
    std::string target;
    testsupport::TempDir files;
    const std::string trace = files.file("trace.jsonl");
    std::unique_ptr<ChildProcess> replay;
};

struct RoundTrip {
    const char* name;
    std::function<void(testsupport::LoopbackRegister&)> faults;
    std::vector<std::string> args;
    std::string sign;    // in the recorded run's output or its trace: the fault took effect
    bool split = false;  // some answers came in several reads
};

// The case's name in test output instead of its bytes.
void PrintTo(const RoundTrip& c, std::ostream* out) { *out << c.name; }

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class RecordReplayRoundTrip : public RecordReplay, public testing::WithParamInterface<RoundTrip> {};

// The replay gives the command line what the register gave it: the same
// output and the same exit status, every recorded exchange asked for in turn.
TEST_P(RecordReplayRoundTrip, GivesTheSameOutputAndExitStatus) {
    GetParam().faults(loopback);
    const CliRun recorded = record(GetParam().args);
    ASSERT_FALSE(recorded.out.empty() && recorded.err.empty()) << "the recorded run said nothing";
    const std::string seen = recorded.out + recorded.err + testsupport::fileText(trace);
    ASSERT_NE(seen.find(GetParam().sign), std::string::npos) << "the fault did not show:\n" << seen;
    if (GetParam().split) {
        const std::string text = testsupport::fileText(trace);
        ASSERT_GT(countOf(text, R"("event":"rx")"), countOf(text, R"("event":"tx")")) << text;
    }

    startReplay();
    const CliRun replayed = againstReplay(GetParam().args);
    EXPECT_EQ(replayed.exitCode, recorded.exitCode) << replayed.err;
    EXPECT_EQ(replayed.out, recorded.out);
    EXPECT_EQ(replayed.err, recorded.err);
    EXPECT_EQ(nextReplayLine(), "replay: журнал обмена воспроизведён до конца");
}

INSTANTIATE_TEST_SUITE_P(LinkFaults, RecordReplayRoundTrip,
                         testing::Values(RoundTrip{"SplitAnswersAndAnErrorAnswer",
                                                   [](testsupport::LoopbackRegister& r) {
                                                       r.faults.setChunked(6);
                                                       r.reg.failCommands("<GET REG", 61);
                                                   },
                                                   {"info"},
                                                   "Ошибка ККТ #61",
                                                   true},
                                         RoundTrip{"ErrorAnswerToTheFirstCommand",
                                                   [](testsupport::LoopbackRegister& r) {
                                                       r.faults.failNext(1,
                                                                         {.No = "20", .FSE = {}, .PAR = {}, .TAG = {}});
                                                   },
                                                   {"info"},
                                                   "Ошибка ККТ #20"},
                                         RoundTrip{"SilentAnswer",
                                                   [](testsupport::LoopbackRegister& r) {
                                                       r.faults.setChunked(11);
                                                       r.faults.silenceCommands("<GET INFO='F'");
                                                   },
                                                   {"--timeout", "800", "info"},
                                                   "i/o timeout"},
                                         RoundTrip{"CutAnswer",
                                                   [](testsupport::LoopbackRegister& r) { r.faults.cutNextAnswer(9); },
                                                   {"info"},
                                                   R"("rx","text":"<ANS DEV="})"},
                                         RoundTrip{"ManyCommandsInPieces",
                                                   [](testsupport::LoopbackRegister& r) { r.faults.setChunked(13); },
                                                   {"settings", "export"},
                                                   R"("Cliches")",
                                                   true}),
                         [](const testing::TestParamInfo<RoundTrip>& row) { return std::string(row.param.name); });

// Strict: a command out of the recorded order gets the register's error
// answer, and the replay names the command it expected.
TEST_F(RecordReplay, StrictReplayRefusesTheFirstUnexpectedCommand) {
    ASSERT_EQ(record({"info"}).exitCode, 0);
    startReplay();
    const CliRun run = againstReplay({"get", "version"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Ошибка ККТ #99"), std::string::npos) << run.err;
    EXPECT_EQ(nextReplayLine(), "replay: ожидалась команда «<GET DEV='?'/>» (событие 2), пришла «<GET VER='?'/>»");
}

// Lenient: the same command answered out of order with its recorded answer.
TEST_F(RecordReplay, LenientReplayAnswersOutOfOrder) {
    const CliRun direct = runCli({"-t", target, "get", "version"});
    ASSERT_EQ(direct.exitCode, 0) << direct.err;
    ASSERT_EQ(record({"info"}).exitCode, 0);
    startReplay({"--replay-mode", "lenient"});
    const CliRun run = againstReplay({"get", "version"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, direct.out);
}

// A recording killed while it waited for an answer, its last line cut on
// top: the trace still reads, and replays up to its last event, the command
// without an answer left as silent as it was.
TEST_F(RecordReplay, ATraceOfAKilledRecordingReplaysUpToItsLastEvent) {
    loopback.faults.silenceCommands("<GET REG");
    {
        ChildProcess recording({TALLYSCOPE_CLI_PATH, "--record", trace, "-t", target, "--timeout", "60000", "info"});
        ASSERT_TRUE(testsupport::eventually(
            [&] { return testsupport::fileText(trace).find("<GET REG='?'/>") != std::string::npos; }));
        recording.signal(SIGKILL);
    }
    // The write the kill interrupted.
    testsupport::writeFileText(trace, testsupport::fileText(trace) + R"({"ms":61,"link":"tcp 1)");
    const auto read = driver::readTrace(trace);
    ASSERT_TRUE(read.ok()) << read.error().message();
    EXPECT_TRUE(read.value().lastLineCut);
    ASSERT_FALSE(read.value().events.empty());
    EXPECT_EQ(read.value().events.back().event, "tx");

    // What the command line says when the register falls silent at that point.
    const CliRun direct = runCli({"-t", target, "--timeout", "800", "info"});
    ASSERT_NE(direct.exitCode, 0);
    startReplay({}, {"Последняя строка журнала оборвана \\(запись прервалась\\) и пропущена"});
    const CliRun run = againstReplay({"--timeout", "800", "info"});
    EXPECT_EQ(run.exitCode, direct.exitCode);
    EXPECT_EQ(run.out, direct.out);
    EXPECT_EQ(run.err, direct.err);
    EXPECT_EQ(nextReplayLine(), "replay: журнал обмена воспроизведён до конца");
}

// A slow answer that came in time: with the recorded timing it comes as late
// again, and a client that waits less times out; without it, it comes at once.
TEST_F(RecordReplay, RecordedTimingMakesASlowAnswerSlowAgain) {
    loopback.faults.setDelay(std::chrono::milliseconds(2500));
    const CliRun recorded = record({"--timeout", "10000", "get", "model"});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;

    startReplay({"--replay-timing"});
    const CliRun impatient = againstReplay({"--timeout", "500", "get", "model"});
    EXPECT_EQ(impatient.exitCode, 1);
    EXPECT_NE(impatient.err.find("i/o timeout"), std::string::npos) << impatient.err;
    replay.reset();

    startReplay();
    const CliRun untimed = againstReplay({"--timeout", "500", "get", "model"});
    EXPECT_EQ(untimed.exitCode, 0) << untimed.err;
    EXPECT_EQ(untimed.out, recorded.out);
}

// A serial trace (frames out, answers with their end and check bytes,
// dribbled in pieces) replays on a pseudo-terminal the replay picks by itself.
TEST(RecordReplaySerial, ATraceOfASerialPortReplaysOnAPseudoTerminal) {
    sim::SimRegister reg;
    testsupport::SerialLinkDevice device(reg);
    device.faults.setChunked(8);
    ASSERT_FALSE(device.start());
    testsupport::TempDir files;
    const std::string trace = files.file("trace.jsonl");
    const CliRun recorded = runCli({"--record", trace, "-t", device.server.slavePath() + ":115200", "info"});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    ASSERT_NE(testsupport::fileText(trace).find(R"("link":"serial )"), std::string::npos);

    ChildProcess replay({TALLYSCOPE_SIM_PATH, "--replay", trace});
    const auto listening = replay.waitForLine(std::regex("^Регистратор на псевдотерминале (.+)$"));
    ASSERT_FALSE(listening.empty());
    const std::string path = listening.str(1);
    const CliRun run = runCli({"-t", path + ":115200", "info"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, recorded.out);
    EXPECT_FALSE(replay.waitForLine(std::regex("^replay: журнал обмена воспроизведён до конца$")).empty());
}

TEST_F(RecordReplay, RefusesToReplayATcpTraceOnAPseudoTerminal) {
    ASSERT_EQ(record({"get", "model"}).exitCode, 0);
    const CliRun run = runProgram({TALLYSCOPE_SIM_PATH, "--replay", trace, "--pty"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "журнал обмена записан по TCP (tcp " + target + "): воспроизвести его можно только по TCP (--listen)\n");
}

TEST_F(RecordReplay, NamesTheLineOfADamagedTrace) {
    testsupport::writeFileText(trace, R"({"trace":1})"
                                      "\n"
                                      R"({"ms":1,"link":"tcp 127.0.0.1:8200","event":"tx"})"
                                      "\n");
    const CliRun run = runProgram({TALLYSCOPE_SIM_PATH, "--replay", trace});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, trace + ":2: ожидается одно из полей \"text\" или \"hex\"\n");
}

}  // namespace
}  // namespace ts::clitest
