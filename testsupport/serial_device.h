// A device on a pseudo-terminal that the driver opens as a serial port: a
// test's answers (or the simulated register), with the link's faults.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/error.h"
#include "driver/config.h"
#include "sim/link_faults.h"
#include "sim/pty_server.h"
#include "testsupport/recording_handler.h"

namespace ts::testsupport {

// A serial Config for the port at `path` (a pseudo-terminal's slave side).
driver::Config serialConfig(const std::string& path, int64_t timeoutMs = 1000);

class SerialLinkDevice {
public:
    using Answer = std::function<std::string(const std::string&)>;

    // Answers each command with `answer`, recording them all.
    explicit SerialLinkDevice(Answer answer);
    // Answers as `handler` does (the simulated register), recording the commands.
    explicit SerialLinkDevice(sim::CommandHandler& handler);
    ~SerialLinkDevice();
    SerialLinkDevice(const SerialLinkDevice&) = delete;
    SerialLinkDevice& operator=(const SerialLinkDevice&) = delete;

    // `framedAnswers`: answers inside a frame instead of the bare form.
    Error start(bool framedAnswers = false);
    driver::Config config(int64_t timeoutMs = 1000) const { return serialConfig(server.slavePath(), timeoutMs); }
    std::vector<std::string> commands() const { return recorder.commands(); }

    RecordingHandler recorder;
    sim::LinkFaults faults;
    sim::PtyServer server{recorder, faults};
};

}  // namespace ts::testsupport
