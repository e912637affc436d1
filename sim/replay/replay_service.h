// `tallyscope-sim --replay FILE`: a recorded trace served over TCP or a
// pseudo-terminal in place of the simulated register.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/error.h"
#include "sim/pty_server.h"
#include "sim/replay/replay_answers.h"
#include "sim/tcp_server.h"

namespace ts::sim {

struct ReplaySettings {
    std::string path;
    ReplayMode mode = ReplayMode::Strict;
    bool timing = false;
    // Where to listen, when given; without it and without `pty` the trace's
    // own link chooses: TCP on 127.0.0.1:8200, or a pseudo-terminal.
    std::optional<std::string> host;
    int port = 8200;
    bool pty = false;
};

class ReplayService {
public:
    // Reads the trace and starts serving it. `log` receives what a user of
    // the simulator reads: where it listens, and the replay's own lines.
    static Result<std::unique_ptr<ReplayService>> start(const ReplaySettings& settings, ReplayAnswers::Logger log);
    ~ReplayService();
    ReplayService(const ReplayService&) = delete;
    ReplayService& operator=(const ReplayService&) = delete;

    void stop();

private:
    ReplayService(ReplayScript script, const ReplaySettings& settings, ReplayAnswers::Logger log)
        : answers_(std::move(script), settings.mode, settings.timing, std::move(log)) {}

    ReplayAnswers answers_;
    TcpServer tcp_{answers_};
    PtyServer pty_{answers_};
};

}  // namespace ts::sim
