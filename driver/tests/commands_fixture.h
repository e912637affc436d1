// A driver talking to a scripted device over loopback TCP, for the command tests.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/orvek_driver.h"
#include "testsupport/scripted_device.h"

namespace ts::driver {

class CommandsTest : public ::testing::Test {
    // Declared first: the driver's logger writes here.
    std::shared_ptr<std::mutex> logMu_ = std::make_shared<std::mutex>();
    std::shared_ptr<std::vector<std::string>> log_ = std::make_shared<std::vector<std::string>>();

protected:
    CommandsTest() : driver_(configWithLog()) {}

    std::vector<std::string> sent() const { return device_.commands(); }
    std::vector<std::string> logLines() const {
        std::lock_guard lock(*logMu_);
        return *log_;
    }

    testsupport::ScriptedTcpDevice device_;
    OrvekDriver driver_;

private:
    Config configWithLog() {
        Config c = device_.config();
        c.logger = [mu = logMu_, log = log_](const std::string& line) {
            std::lock_guard lock(*mu);
            log->push_back(line);
        };
        return c;
    }
};

}  // namespace ts::driver
