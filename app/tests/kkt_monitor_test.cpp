#include "app/kkt_monitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/diagnostic_log.h"
#include "driver/orvek_driver.h"
#include "sim/link_faults.h"
#include "sim/register.h"
#include "sim/tcp_server.h"
#include "testsupport/loopback_config.h"
#include "testsupport/recording_handler.h"

namespace ts::app {
namespace {

using namespace std::chrono_literals;

constexpr auto kLimit = 20s;

template <class Condition>
bool eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

class MonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        setMonitorTiming({20ms, 40ms});
        ASSERT_FALSE(server_.start("127.0.0.1", 0));
        driver::Config config = testsupport::loopbackConfig(server_.port());
        config.logger = log_.logger();
        driver_ = std::make_shared<driver::OrvekDriver>(config);
        ASSERT_FALSE(driver_->Connect());
        ASSERT_FALSE(driver_->SetPowerFlag(1));
        // The callback runs on a detached thread that may outlive the test:
        // it holds the list, not the fixture.
        SetUpdateCallback([received = received_](KktPanelStatus s) {
            std::lock_guard lock(received->mu);
            received->statuses.push_back(s);
        });
    }
    void TearDown() override {
        StopMonitor();
        SetUpdateCallback(nullptr);
        server_.stop();
    }

    std::vector<KktPanelStatus> received() {
        std::lock_guard lock(received_->mu);
        return received_->statuses;
    }
    size_t powerPolls() {
        const auto c = recorder_.commands();
        return std::count(c.begin(), c.end(), std::string("<GET POWER='?'/>"));
    }
    bool lastReceived(bool flag) {
        const auto r = received();
        return !r.empty() && r.back().PowerFlag == flag;
    }

    DiagLogCapture diag_;
    sim::SimRegister register_;
    testsupport::RecordingHandler recorder_{[this](const std::string& c) { return register_.handle(c); }};
    sim::LinkFaults faults_;
    sim::TcpServer server_{recorder_, faults_};
    testsupport::LogCapture log_;
    std::shared_ptr<driver::OrvekDriver> driver_;
    struct Received {
        std::mutex mu;
        std::vector<KktPanelStatus> statuses;
    };
    std::shared_ptr<Received> received_ = std::make_shared<Received>();
};

TEST_F(MonitorTest, RestartIsNoticedAndRecoveryAfterTheFlagIsSetAgain) {
    StartMonitor(driver_, "Orvek-01Ф", "0493001234", 2);
    ASSERT_TRUE(eventually([&] { return received().size() == 1; }));
    EXPECT_TRUE(received()[0].PowerFlag);
    EXPECT_EQ(received()[0].ModelName, "Orvek-01Ф");
    EXPECT_EQ(received()[0].SerialNumber, "0493001234");
    EXPECT_EQ(received()[0].UnsentDocs, 2);
    EXPECT_TRUE(diag_.contains("[MONITOR] Мониторинг ККТ запущен (Тихий режим)"));

    register_.powerLoss();
    ASSERT_TRUE(eventually([&] { return lastReceived(false); }));
    EXPECT_TRUE(diag_.contains("[MONITOR] ВНИМАНИЕ: Обнаружена перезагрузка ККТ! (Флаг сброшен)"));
    EXPECT_FALSE(monitorStatus().PowerFlag);

    ASSERT_FALSE(driver_->SetPowerFlag(1));
    ASSERT_TRUE(eventually([&] { return lastReceived(true); }));
    EXPECT_TRUE(diag_.contains("[MONITOR] Питание восстановлено/подтверждено."));
    EXPECT_EQ(received().size(), 3u);

    // The polls stay out of the traffic log.
    for (const auto& line : log_.lines()) EXPECT_EQ(line.find("GET POWER"), std::string::npos) << line;
}

TEST_F(MonitorTest, SteadyFlagOnlyAdvancesLastUpdate) {
    StartMonitor(driver_, "M", "S", 0);
    const auto started = monitorStatus().LastUpdate;
    ASSERT_TRUE(eventually([&] { return received().size() == 1; }));
    ASSERT_TRUE(eventually([&] { return powerPolls() >= 3; }));
    ASSERT_TRUE(eventually([&] { return monitorStatus().LastUpdate > started; }));
    EXPECT_EQ(received().size(), 1u);  // only the start
    EXPECT_TRUE(monitorStatus().PowerFlag);
}

TEST_F(MonitorTest, SilentDeviceIsSkippedAndPolledAgain) {
    StartMonitor(driver_, "M", "S", 0);
    ASSERT_TRUE(eventually([&] { return powerPolls() >= 1; }));
    faults_.failNext(3, {"1", "", "", ""});
    register_.powerLoss();
    const size_t before = powerPolls();
    ASSERT_TRUE(eventually([&] { return powerPolls() >= before + 3; }));
    // The failed answers changed nothing; the next good poll sees the restart.
    ASSERT_TRUE(eventually([&] { return lastReceived(false); }));
    EXPECT_EQ(received().size(), 2u);
}

TEST_F(MonitorTest, StopWithoutMonitorWritesNothing) {
    StopMonitor();
    EXPECT_TRUE(diag_.lines().empty());
}

TEST_F(MonitorTest, StopLetsThePollInProgressFinishAndNoneFollows) {
    StartMonitor(driver_, "M", "S", 0);
    ASSERT_TRUE(eventually([&] { return powerPolls() >= 1; }));
    const auto beforeSlowPoll = monitorStatus().LastUpdate;
    faults_.setDelay(300ms);
    const size_t polls = powerPolls();
    ASSERT_TRUE(eventually([&] { return powerPolls() > polls; }));  // a poll now waits for its answer

    StopMonitor();
    // The waiting poll was answered and stored before StopMonitor returned.
    EXPECT_GT(monitorStatus().LastUpdate, beforeSlowPoll);
    EXPECT_TRUE(diag_.contains("[MONITOR] Мониторинг ККТ остановлен"));
    faults_.setDelay(0ms);

    const size_t afterStop = powerPolls();
    std::this_thread::sleep_for(300ms);  // several ticks' worth
    EXPECT_EQ(powerPolls(), afterStop);
}

TEST_F(MonitorTest, SecondStartNotifiesWithTheFlagSetAndReplacesTheFirst) {
    StartMonitor(driver_, "M", "S", 0);
    register_.powerLoss();
    ASSERT_TRUE(eventually([&] { return lastReceived(false); }));

    ASSERT_FALSE(driver_->SetPowerFlag(1));
    StartMonitor(driver_, "M2", "S2", 5);
    ASSERT_TRUE(eventually([&] { return lastReceived(true); }));
    EXPECT_EQ(received().back().ModelName, "M2");
    EXPECT_EQ(received().back().UnsentDocs, 5);

    // One monitor polls: a single stop ends all polling.
    StopMonitor();
    const size_t afterStop = powerPolls();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(powerPolls(), afterStop);
}

}  // namespace
}  // namespace ts::app
