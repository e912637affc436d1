// A recorded trace replayed over TCP to the real driver: the answers in the
// recorded order or out of it, refusals with the expected command named, and
// the faults of the recording (silence, split and cut answers, slow answers).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/error_kinds.h"
#include "driver/orvek_driver.h"
#include "sim/replay/replay_answers.h"
#include "sim/tcp_server.h"
#include "testsupport/log_capture.h"
#include "testsupport/loopback_config.h"
#include "testsupport/trace_text.h"

namespace ts::sim::test {
namespace {

const std::string kDate = "<GET DATE='?'/>";
const std::string kDev = "<GET DEV='?'/>";
const std::string kShift = "<GET SHIFT='?'/>";
const std::string kLink = "tcp 127.0.0.1:8200";

// The trace served by the replay on a free loopback port, and a driver for it.
class Replay {
public:
    Replay(const testsupport::TraceText& trace, ReplayMode mode, bool timing = false, int64_t timeoutMs = 2000) {
        auto file = driver::parseTrace(trace.text(), "trace.jsonl");
        EXPECT_TRUE(file.ok()) << file.error().message();
        auto script = replayScript(file.value());
        EXPECT_TRUE(script.ok()) << script.error().message();
        answers_ = std::make_unique<ReplayAnswers>(std::move(script.value()), mode, timing, log.logger());
        server_ = std::make_unique<TcpServer>(*answers_);
        EXPECT_FALSE(server_->start("127.0.0.1", 0));
        dev = std::make_shared<driver::OrvekDriver>(testsupport::loopbackConfig(server_->port(), timeoutMs));
    }
    ~Replay() { server_->stop(); }

    // The answer's text, or the error's.
    std::string send(const std::string& command) {
        auto answer = dev->sendCommand(command);
        if (!answer.ok()) return "error: " + answer.error().message();
        return std::string(answer.value().begin(), answer.value().end());
    }

    testsupport::LogCapture log;
    std::shared_ptr<driver::OrvekDriver> dev;

private:
    std::unique_ptr<ReplayAnswers> answers_;
    std::unique_ptr<TcpServer> server_;
};

const std::string kRefused = "error: Ошибка ККТ #99: Неверный формат команды или неизвестная команда";

// DATE, DEV (its answer split in two reads), DATE again with another answer.
testsupport::TraceText threeExchanges() {
    testsupport::TraceText t(kLink);
    t.event(0, "connect")
        .tx(10, kDate)
        .rx(14, "<OK DATE='2026-12-17'/>")
        .tx(20, kDev)
        .rx(23, "<OK MODEL='Orvek-01'")
        .rx(40, " SN='0493001234'/>")
        .tx(50, kDate)
        .rx(52, "<OK DATE='2026-12-18'/>")
        .event(60, "disconnect");
    return t;
}

struct Step {
    std::string command;
    std::string answer;  // or kRefused
};

struct Scenario {
    const char* name;
    ReplayMode mode;
    std::vector<Step> steps;
    std::vector<std::string> log;  // the replay's lines, in order
};

class ReplayOrder : public testing::TestWithParam<Scenario> {};

TEST_P(ReplayOrder, AnswersAsRecordedAndNamesWhatItRefuses) {
    Replay replay(threeExchanges(), GetParam().mode);
    for (const Step& step : GetParam().steps) EXPECT_EQ(replay.send(step.command), step.answer) << step.command;
    std::vector<std::string> replayLines;
    for (const std::string& line : replay.log.lines()) replayLines.push_back(line);
    EXPECT_EQ(replayLines, GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ReplayOrder,
    testing::Values(Scenario{"StrictInOrder",
                             ReplayMode::Strict,
                             {{kDate, "<OK DATE='2026-12-17'/>"},
                              {kDev, "<OK MODEL='Orvek-01' SN='0493001234'/>"},
                              {kDate, "<OK DATE='2026-12-18'/>"},
                              {kDate, kRefused}},
                             {"replay: журнал обмена воспроизведён до конца",
                              "replay: журнал обмена кончился (обменов в нём: 3), пришла «<GET DATE='?'/>»"}},
                    // The unexpected command is refused and the replay stays where it was.
                    Scenario{"StrictRefusesAndStays",
                             ReplayMode::Strict,
                             {{kDev, kRefused},
                              {kShift, kRefused},
                              {kDate, "<OK DATE='2026-12-17'/>"},
                              {kDate, kRefused},
                              {kDev, "<OK MODEL='Orvek-01' SN='0493001234'/>"}},
                             {"replay: ожидалась команда «<GET DATE='?'/>» (событие 2), пришла «<GET DEV='?'/>»",
                              "replay: ожидалась команда «<GET DATE='?'/>» (событие 2), пришла «<GET SHIFT='?'/>»",
                              "replay: ожидалась команда «<GET DEV='?'/>» (событие 4), пришла «<GET DATE='?'/>»"}},
                    // Out of order: each command takes its first unused exchange.
                    Scenario{"LenientOutOfOrder",
                             ReplayMode::Lenient,
                             {{kDev, "<OK MODEL='Orvek-01' SN='0493001234'/>"},
                              {kDate, "<OK DATE='2026-12-17'/>"},
                              {kDev, kRefused},
                              {kDate, "<OK DATE='2026-12-18'/>"},
                              {kShift, kRefused}},
                             {"replay: в оставшейся части журнала нет команды «<GET DEV='?'/>» (следующая в журнале — "
                              "«<GET DATE='?'/>», событие 7)",
                              "replay: журнал обмена воспроизведён до конца",
                              "replay: журнал обмена кончился (обменов в нём: 3), пришла «<GET SHIFT='?'/>»"}}),
    [](const testing::TestParamInfo<Scenario>& row) { return std::string(row.param.name); });

// What the driver met in the recording it meets again: a register that said
// nothing, one that stopped mid-answer and fell silent, one that closed
// mid-answer, one that closed without a byte.
struct Fault {
    const char* name;
    testsupport::TraceText trace;
    std::string outcome;  // the start of what the driver returns
};

class ReplayFaults : public testing::TestWithParam<Fault> {};

TEST_P(ReplayFaults, ComeBackAsRecorded) {
    Replay replay(GetParam().trace, ReplayMode::Strict, false, 500);
    const std::string outcome = replay.send(kShift);
    EXPECT_EQ(outcome.rfind(GetParam().outcome, 0), 0u) << outcome;
}

const std::string kTimeout = "read tcp 127.0.0.1:8200: i/o timeout";

INSTANTIATE_TEST_SUITE_P(
    Recorded, ReplayFaults,
    testing::Values(
        Fault{"Silence", testsupport::TraceText(kLink).tx(5, kShift).error(3005, kTimeout, kErrorAnswerLost),
              "error: read tcp 127.0.0.1:"},
        Fault{"CutThenSilence",
              testsupport::TraceText(kLink)
                  .tx(5, kShift)
                  .rx(9, "<OK OPEN='1' NUM")
                  .error(3005, kTimeout, kErrorAnswerLost),
              "error: read tcp 127.0.0.1:"},
        // The link takes what came before the close as the whole answer.
        Fault{"CutThenClosed", testsupport::TraceText(kLink).tx(5, kShift).rx(9, "<OK OPEN='1' NUM"),
              "<OK OPEN='1' NUM"},
        Fault{"ClosedAtOnce",
              testsupport::TraceText(kLink).tx(5, kShift).error(
                  7, "read tcp 127.0.0.1:8200: EOF: connection closed before any byte of the answer", kErrorAnswerLost),
              "error: read tcp 127.0.0.1:"},
        // A trace cut right after a command: the register never answered.
        Fault{"TraceEndsAfterTheCommand", testsupport::TraceText(kLink).tx(5, kShift), "error: read tcp 127.0.0.1:"}),
    [](const testing::TestParamInfo<Fault>& row) { return std::string(row.param.name); });

TEST(ReplayFaults, ASilentAnswerTimesOutAndAClosedOneDoesNot) {
    Replay silent(testsupport::TraceText(kLink).tx(5, kShift).error(3005, kTimeout, kErrorAnswerLost),
                  ReplayMode::Strict, false, 500);
    EXPECT_NE(silent.send(kShift).find("i/o timeout"), std::string::npos);
    Replay closed(
        testsupport::TraceText(kLink).tx(5, kShift).error(7, "read tcp 127.0.0.1:8200: EOF", kErrorAnswerLost),
        ReplayMode::Strict, false, 500);
    EXPECT_NE(closed.send(kShift).find("EOF"), std::string::npos);
}

// A slow answer: with the recorded timing it comes later than the client
// waits; without, at once.
TEST(ReplayTiming, KeepsTheRecordedDelayOfAnAnswer) {
    const auto slow = [] { return testsupport::TraceText(kLink).tx(100, kDate).rx(10100, "<OK DATE='2026-12-17'/>"); };
    Replay timed(slow(), ReplayMode::Strict, true, 500);
    EXPECT_NE(timed.send(kDate).find("i/o timeout"), std::string::npos);
    Replay untimed(slow(), ReplayMode::Strict, false, 500);
    EXPECT_EQ(untimed.send(kDate), "<OK DATE='2026-12-17'/>");
}

// A trace may come from anywhere: an absurd gap (here 285 million years)
// waits no longer than the replay's longest pause, and breaks nothing.
TEST(ReplayTiming, BoundsAnAbsurdRecordedGap) {
    Replay timed(testsupport::TraceText(kLink)
                     .tx(0, kDate)
                     .rx(9000000000000000000, "<OK DATE='2026-12-17'/>")
                     .rx(9000000000000000001, "<OK/>"),
                 ReplayMode::Strict, true, 300);
    EXPECT_NE(timed.send(kDate).find("i/o timeout"), std::string::npos);
}

TEST(ReplayScript, RefusesATraceWithoutCommandsOrOverTwoKindsOfLink) {
    auto empty = driver::parseTrace(testsupport::TraceText(kLink).event(0, "connect").text(), "t");
    ASSERT_TRUE(empty.ok());
    ASSERT_FALSE(replayScript(empty.value()).ok());
    EXPECT_EQ(replayScript(empty.value()).error().message(), "в журнале обмена нет ни одной команды");

    testsupport::TraceText both(kLink);
    both.tx(1, kDate).rx(2, "<OK/>");
    const std::string mixed = both.text() + testsupport::TraceText("serial /dev/pts/3 115200").tx(3, kDate).text();
    // The second header line is no event: keep only the serial tx line.
    auto file = driver::parseTrace(mixed.substr(0, both.text().size()) + mixed.substr(mixed.rfind("{\"")), "t");
    ASSERT_TRUE(file.ok()) << file.error().message();
    const auto script = replayScript(file.value());
    ASSERT_FALSE(script.ok());
    EXPECT_NE(script.error().message().find("и по TCP, и через последовательный порт (событие 3)"), std::string::npos)
        << script.error().message();
}

TEST(ReplayScript, ServesATraceOnlyOverItsOwnKindOfLink) {
    auto file = driver::parseTrace(testsupport::TraceText(kLink).tx(1, kDate).text(), "t");
    ASSERT_TRUE(file.ok());
    const auto script = replayScript(file.value());
    ASSERT_TRUE(script.ok());
    EXPECT_FALSE(checkReplayLink(script.value(), ReplayLink::Tcp));
    const Error refused = checkReplayLink(script.value(), ReplayLink::Serial);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused.message(),
              "журнал обмена записан по TCP (tcp 127.0.0.1:8200): воспроизвести его можно только по TCP (--listen)");
}

}  // namespace
}  // namespace ts::sim::test
