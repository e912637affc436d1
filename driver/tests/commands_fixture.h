// A driver talking to a scripted device over loopback TCP, for the command tests.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/orvek_driver.h"
#include "testsupport/log_capture.h"
#include "testsupport/scripted_device.h"

namespace ts::driver {

class CommandsTest : public ::testing::Test {
    // Declared first: the driver's logger writes here.
    testsupport::LogCapture log_;

protected:
    CommandsTest() : driver_(configWithLog()) {}

    std::vector<std::string> sent() const { return device_.commands(); }
    std::vector<std::string> logLines() const { return log_.lines(); }

    testsupport::ScriptedTcpDevice device_;
    OrvekDriver driver_;

private:
    Config configWithLog() {
        Config c = device_.config();
        c.logger = log_.logger();
        return c;
    }
};

}  // namespace ts::driver
