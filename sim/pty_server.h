// The simulated register on a pseudo-terminal: the driver opens slavePath()
// like a serial port; frames are checked by their check byte.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "common/error.h"
#include "sim/answer_writer.h"
#include "sim/command_handler.h"
#include "sim/link_faults.h"

namespace ts::sim {

class PtyServer {
public:
    PtyServer(CommandHandler& handler, LinkFaults& faults);
    // Answers from `answers` (a replayed trace).
    explicit PtyServer(AnswerSource& answers);
    ~PtyServer();

    // `framedAnswers`: answer in the command frame (STX, length, payload, ETX,
    // check byte) instead of the bare "<...>", ETX, check byte.
    Error start(bool framedAnswers = false);
    void stop();
    const std::string& slavePath() const { return slavePath_; }
    // Frames dropped because their check byte was wrong.
    int badFrames() const { return badFrames_.load(); }

private:
    void loop();
    void answer(const std::string& command);
    void writeAll(const std::string& bytes);
    void writePieces(const PlannedAnswer& plan);

    std::unique_ptr<AnswerSource> own_;  // the register's answers, when built from a handler
    AnswerSource& answers_;
    int master_ = -1;
    int slaveKeeper_ = -1;
    int wakeRead_ = -1, wakeWrite_ = -1;
    bool framed_ = false;
    std::string slavePath_;
    std::atomic<int> badFrames_{0};
    std::thread thread_;
};

}  // namespace ts::sim
