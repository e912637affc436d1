// The simulated register on a free 127.0.0.1 port, as the tests of every
// layer above the driver meet it: its link faults, the commands it received,
// and a driver for it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/error.h"
#include "driver/orvek_driver.h"
#include "sim/link_faults.h"
#include "sim/register.h"
#include "sim/tcp_server.h"
#include "testsupport/log_capture.h"
#include "testsupport/recording_handler.h"

namespace ts::testsupport {

class LoopbackRegister {
public:
    explicit LoopbackRegister(sim::RegisterOptions options = {});
    ~LoopbackRegister();
    LoopbackRegister(const LoopbackRegister&) = delete;
    LoopbackRegister& operator=(const LoopbackRegister&) = delete;

    Error start();
    void stop();
    int port() const { return server.port(); }
    // "127.0.0.1:PORT", as typed in the connection bar or after -t.
    std::string target() const;
    driver::Config config(int64_t timeoutMs = 2000) const;

    // Runs the register's own handling of a command and returns its answer.
    using Execute = std::function<std::string()>;
    // A test's change to how the register answers: it may skip `execute`, or
    // drop or replace its answer. Empty (the default): it answers as it does.
    using Twist = std::function<std::string(const std::string& command, const Execute& execute)>;
    void setTwist(Twist twist);

    // Every command the register received, in order.
    std::vector<std::string> commands() const { return recorder.commands(); }
    size_t count(const std::string& command) const { return recorder.count(command); }
    // The commands after the first `first`: those of one step, with `first`
    // taken from commands().size() before it.
    std::vector<std::string> commandsSince(size_t first) const;

    sim::SimRegister reg;
    sim::LinkFaults faults;
    RecordingHandler recorder{[this](const std::string& command) { return answer(command); }};
    sim::TcpServer server{recorder, faults};

private:
    std::string answer(const std::string& command);

    std::mutex twistMu_;
    Twist twist_;
};

// A test with the register listening and `dev`, a driver for it (not yet
// connected: its first command connects) whose log lines go to `log`.
class LoopbackRegisterTest : public ::testing::Test {
protected:
    explicit LoopbackRegisterTest(sim::RegisterOptions options = {}, int64_t timeoutMs = 2000)
        : loopback(std::move(options)), timeoutMs_(timeoutMs) {}

    void SetUp() override {
        ASSERT_FALSE(loopback.start());
        driver::Config config = loopback.config(timeoutMs_);
        config.logger = log.logger();
        dev = std::make_shared<driver::OrvekDriver>(config);
    }
    void TearDown() override { loopback.stop(); }

    LogCapture log;  // first: the driver writes to it until its end
    LoopbackRegister loopback;
    std::shared_ptr<driver::OrvekDriver> dev;

private:
    int64_t timeoutMs_;
};

}  // namespace ts::testsupport
