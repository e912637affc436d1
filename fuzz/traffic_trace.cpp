// A traffic trace as the simulator's replay reads it: whatever the file
// holds, it is read or refused with its line named in a short message, and
// a trace read plays its own commands back in order, in either mode, each
// answered with its recorded chunks and pauses no longer than the replay's
// longest.
#include "driver/trace/trace_reader.h"
#include "fuzz/fuzz_check.h"
#include "sim/replay/replay_answers.h"

namespace {

using ts::fuzz::check;
using namespace ts::sim;

void playInOrder(const ReplayScript& script, ReplayMode mode) {
    ReplayAnswers answers(script, mode, true, [](const std::string& line) {
        check(line.size() < 16384, "a replay line of " + std::to_string(line.size()) + " bytes");
    });
    for (const ReplayExchange& x : script.exchanges) {
        const PlannedAnswer plan = answers.plan(x.command);
        check(plan.wire, "a command of the trace itself was refused");
        check(plan.pieces.size() == x.answer.size(), "an answer lost or gained chunks");
        check(plan.delay.count() >= 0 && plan.delay <= kLongestReplayPause, "a delay out of bounds");
        for (const auto pause : plan.pauses) {
            check(pause.count() >= 0 && pause <= kLongestReplayPause, "a pause out of bounds");
        }
    }
    check(answers.answered() == script.exchanges.size(), "not every exchange answered");
    check(!answers.plan(script.exchanges.front().command).wire, "a command past the end was answered");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = ts::fuzz::inputText(data, size);
    const auto trace = ts::driver::parseTrace(text, "trace.jsonl");
    if (!trace.ok()) {
        const std::string& message = trace.error().message();
        check(message.rfind("trace.jsonl:", 0) == 0, "an error that names no file: " + message);
        check(message.size() < 16384, "an error of " + std::to_string(message.size()) + " bytes");
        return 0;
    }
    const auto script = replayScript(trace.value());
    if (!script.ok()) return 0;
    playInOrder(script.value(), ReplayMode::Strict);
    playInOrder(script.value(), ReplayMode::Lenient);
    return 0;
}
