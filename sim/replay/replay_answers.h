// The answers of a replayed trace: each incoming command gets the answer the
// register gave to it in the recording, chunk by chunk.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/answer_writer.h"
#include "sim/replay/replay_script.h"

namespace ts::sim {

enum class ReplayMode {
    // Commands must come in the recorded order; another command is refused
    // with an error answer and the replay stays where it was.
    Strict,
    // Each command takes the first exchange not yet used with an equal
    // command, wherever it is in the trace.
    Lenient,
};

// The error answer a refused command gets: the register's own "unknown
// command" (No 99).
inline constexpr const char* kReplayRefusalNo = "99";

class ReplayAnswers : public AnswerSource {
public:
    using Logger = std::function<void(const std::string&)>;
    // `timing`: each chunk goes out as long after the command as it came in
    // the recording; without it, at once. `log` gets the replay's lines; it is
    // called under the replay's lock, one line at a time.
    ReplayAnswers(ReplayScript script, ReplayMode mode, bool timing, Logger log);

    PlannedAnswer plan(const std::string& command) override;

    // Exchanges answered so far.
    std::size_t answered() const;

private:
    std::optional<std::size_t> findLocked(const std::string& command);
    PlannedAnswer recorded(const ReplayExchange& exchange) const;

    const ReplayScript script_;
    const ReplayMode mode_;
    const bool timing_;
    const Logger log_;
    mutable std::mutex mu_;
    std::vector<bool> used_;
    std::size_t next_ = 0;  // the first exchange not used
    std::size_t answered_ = 0;
};

}  // namespace ts::sim
