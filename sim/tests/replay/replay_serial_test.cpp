// A trace recorded on a serial line replayed on a pseudo-terminal to the real
// driver: the command matched by its frame's payload, the answer's bytes
// (end and check byte included) sent as they were read.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/orvek_driver.h"
#include "driver/serial_frame.h"
#include "sim/pty_server.h"
#include "sim/replay/replay_answers.h"
#include "testsupport/log_capture.h"
#include "testsupport/serial_device.h"
#include "testsupport/trace_text.h"

namespace ts::sim::test {
namespace {

std::string frameOf(const std::string& command) {
    const Bytes frame = driver::buildSerialFrame(Bytes(command.begin(), command.end()));
    return std::string(frame.begin(), frame.end());
}

// The bare answer as a register ends it: ETX and the check byte.
std::string endedAnswer(const std::string& answer) {
    std::string out = answer + static_cast<char>(driver::kETX);
    out.push_back(static_cast<char>(driver::xorCheckByte(reinterpret_cast<const uint8_t*>(out.data()), out.size())));
    return out;
}

std::string textOf(const Result<Bytes>& answer) {
    return answer.ok() ? std::string(answer.value().begin(), answer.value().end()) : answer.error().message();
}

TEST(ReplaySerial, AnswersTheRecordedFrameAndRefusesAnotherCommand) {
    const std::string answer = endedAnswer("<OK DATE='2026-12-17' TIME='10:00:00'/>");
    testsupport::TraceText trace("serial /dev/ttyUSB0 115200");
    trace.event(0, "connect")
        .tx(3, frameOf("<GET DATE='?'/>"))
        .rx(20, answer.substr(0, 12))
        .rx(31, answer.substr(12))
        .tx(40, frameOf("<GET DEV='?'/>"))
        .error(3040, "нет ответа от ККТ");
    auto file = driver::parseTrace(trace.text(), "trace.jsonl");
    ASSERT_TRUE(file.ok()) << file.error().message();
    auto script = replayScript(file.value());
    ASSERT_TRUE(script.ok()) << script.error().message();
    EXPECT_FALSE(checkReplayLink(script.value(), ReplayLink::Serial));

    testsupport::LogCapture log;
    ReplayAnswers answers(std::move(script.value()), ReplayMode::Strict, false, log.logger());
    PtyServer server(answers);
    ASSERT_FALSE(server.start());
    driver::OrvekDriver dev(testsupport::serialConfig(server.slavePath(), 1000));

    EXPECT_EQ(textOf(dev.sendCommand("<GET DEV='?'/>")),
              "Ошибка ККТ #99: Неверный формат команды или неизвестная команда");
    EXPECT_TRUE(log.contains("replay: ожидалась команда «<GET DATE='?'/>» (событие 2), пришла «<GET DEV='?'/>»"));
    EXPECT_EQ(textOf(dev.sendCommand("<GET DATE='?'/>")), "<OK DATE='2026-12-17' TIME='10:00:00'/>");
    server.stop();
}

}  // namespace
}  // namespace ts::sim::test
