// The simulated register facing any client: one command per line, each
// answered as the TCP and serial transports would send it, then the state it
// would save with --state read back; the TCP link's test for a command's end
// on each line. An input that starts with "{" is a --state file instead.
#include "driver/answer_end.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/xml_root.h"
#include "sim/answer_writer.h"
#include "sim/link_faults.h"
#include "sim/register.h"
#include "sim/register_state.h"

namespace {

using namespace ts::sim;
using ts::fuzz::check;

// What is saved reads back and saves the same again.
void checkStateRoundTrip(const RegisterState& state, const RegisterState& defaults) {
    const std::string saved = stateToJson(state);
    ts::Result<RegisterState> loaded = stateFromJson(saved, defaults);
    check(loaded.ok(), "a saved state does not load: " + loaded.error().message());
    check(stateToJson(loaded.value()) == saved, "a saved state loads as another");
}

// The TCP link feeds the test each read as it comes.
void checkCommandEnd(const std::string& command) {
    ts::driver::RootTracker whole;
    whole.feed(command);
    ts::driver::RootTracker bytewise;
    ts::fuzz::checkRootEnd(
        command, whole.rootClosed(),
        [&bytewise](char c) {
            bytewise.feed(std::string_view(&c, 1));
            return bytewise.rootClosed();
        },
        "the simulator's command end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = ts::fuzz::inputText(data, size);
    SimRegister simRegister;
    const RegisterState defaults = simRegister.state();

    if (!text.empty() && text.front() == '{') {
        ts::Result<RegisterState> loaded = stateFromJson(text, defaults);
        if (loaded.ok()) checkStateRoundTrip(loaded.value(), defaults);
        return 0;
    }

    LinkFaults noFaults;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string command = text.substr(start, end - start);
        checkCommandEnd(command);
        const PlannedAnswer plan = planAnswer(simRegister, noFaults, command);
        std::string answer;
        for (const std::string& piece : plan.pieces) answer += piece;
        // Anything else would leave the client waiting until its deadline.
        check(ts::driver::answerComplete(ts::driver::Bytes(answer.begin(), answer.end())),
              "an answer without an end marker: " + answer);
        start = end + 1;
    }
    checkStateRoundTrip(simRegister.state(), defaults);
    return 0;
}
