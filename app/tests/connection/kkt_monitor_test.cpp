#include "app/connection/kkt_monitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/diagnostic_log.h"
#include "driver/orvek_driver.h"
#include "testsupport/eventually.h"
#include "testsupport/loopback_register.h"

namespace ts::app {
namespace {

using namespace std::chrono_literals;

using testsupport::eventually;

class MonitorTest : public testsupport::LoopbackRegisterTest {
protected:
    void SetUp() override {
        LoopbackRegisterTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_FALSE(dev->Connect());
        ASSERT_FALSE(dev->SetPowerFlag(1));
    }
    void TearDown() override {
        monitor_.reset();
        LoopbackRegisterTest::TearDown();
    }

    // A monitor of the loopback register, started.
    KktMonitor& start(const std::string& model, const std::string& serial, int64_t unsent) {
        // The callback runs on a detached thread that may outlive the test:
        // it holds the list, not the fixture.
        monitor_ = std::make_unique<KktMonitor>(
            dev, model, serial, unsent,
            [received = received_](KktPanelStatus s) {
                std::lock_guard lock(received->mu);
                received->statuses.push_back(s);
            },
            MonitorTiming{20ms, 40ms});
        monitor_->start();
        return *monitor_;
    }

    std::vector<KktPanelStatus> received() {
        std::lock_guard lock(received_->mu);
        return received_->statuses;
    }
    size_t powerPolls() { return loopback.count("<GET POWER='?'/>"); }
    bool lastReceived(bool flag) {
        const auto r = received();
        return !r.empty() && r.back().PowerFlag == flag;
    }

    DiagLogCapture diag_;
    std::unique_ptr<KktMonitor> monitor_;
    struct Received {
        std::mutex mu;
        std::vector<KktPanelStatus> statuses;
    };
    std::shared_ptr<Received> received_ = std::make_shared<Received>();
};

TEST_F(MonitorTest, RestartIsNoticedAndRecoveryAfterTheFlagIsSetAgain) {
    KktMonitor& monitor = start("Orvek-01Ф", "0493001234", 2);
    ASSERT_TRUE(eventually([&] { return received().size() == 1; }));
    EXPECT_TRUE(received()[0].PowerFlag);
    EXPECT_EQ(received()[0].ModelName, "Orvek-01Ф");
    EXPECT_EQ(received()[0].SerialNumber, "0493001234");
    EXPECT_EQ(received()[0].UnsentDocs, 2);
    EXPECT_TRUE(diag_.contains("[MONITOR] Мониторинг ККТ запущен (Тихий режим)"));

    loopback.reg.powerLoss();
    ASSERT_TRUE(eventually([&] { return lastReceived(false); }));
    EXPECT_TRUE(diag_.contains("[MONITOR] ВНИМАНИЕ: Обнаружена перезагрузка ККТ! (Флаг сброшен)"));
    EXPECT_FALSE(monitor.status().PowerFlag);

    ASSERT_FALSE(dev->SetPowerFlag(1));
    ASSERT_TRUE(eventually([&] { return lastReceived(true); }));
    EXPECT_TRUE(diag_.contains("[MONITOR] Питание восстановлено/подтверждено."));
    EXPECT_EQ(received().size(), 3u);

    // The polls stay out of the traffic log.
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("GET POWER"), std::string::npos) << line;
}

TEST_F(MonitorTest, SteadyFlagOnlyAdvancesLastUpdate) {
    KktMonitor& monitor = start("M", "S", 0);
    const auto started = monitor.status().LastUpdate;
    ASSERT_TRUE(eventually([&] { return received().size() == 1; }));
    ASSERT_TRUE(eventually([&] { return powerPolls() >= 3; }));
    ASSERT_TRUE(eventually([&] { return monitor.status().LastUpdate > started; }));
    EXPECT_EQ(received().size(), 1u);  // only the start
    EXPECT_TRUE(monitor.status().PowerFlag);
}

TEST_F(MonitorTest, SilentDeviceIsSkippedAndPolledAgain) {
    start("M", "S", 0);
    ASSERT_TRUE(eventually([&] { return powerPolls() >= 1; }));
    loopback.faults.failNext(3, {"1", "", "", ""});
    loopback.reg.powerLoss();
    const size_t before = powerPolls();
    ASSERT_TRUE(eventually([&] { return powerPolls() >= before + 3; }));
    // The failed answers changed nothing; the next good poll sees the restart.
    ASSERT_TRUE(eventually([&] { return lastReceived(false); }));
    EXPECT_EQ(received().size(), 2u);
}

TEST_F(MonitorTest, StopWithoutStartOrASecondTimeWritesNothing) {
    {
        KktMonitor unstarted(dev, "M", "S", 0, nullptr);
        unstarted.stop();
    }  // and its destructor stops nothing either
    EXPECT_TRUE(diag_.lines().empty());

    KktMonitor& monitor = start("M", "S", 0);
    monitor.stop();
    monitor.stop();
    monitor_.reset();
    const auto lines = diag_.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[MONITOR] Мониторинг ККТ остановлен"), 1);
}

TEST_F(MonitorTest, StopLetsThePollInProgressFinishAndNoneFollows) {
    KktMonitor& monitor = start("M", "S", 0);
    ASSERT_TRUE(eventually([&] { return powerPolls() >= 1; }));
    const auto beforeSlowPoll = monitor.status().LastUpdate;
    loopback.faults.setDelay(300ms);
    const size_t polls = powerPolls();
    ASSERT_TRUE(eventually([&] { return powerPolls() > polls; }));  // a poll now waits for its answer

    monitor.stop();
    // The waiting poll was answered and stored before stop returned.
    EXPECT_GT(monitor.status().LastUpdate, beforeSlowPoll);
    EXPECT_TRUE(diag_.contains("[MONITOR] Мониторинг ККТ остановлен"));
    loopback.faults.setDelay(0ms);

    const size_t afterStop = powerPolls();
    std::this_thread::sleep_for(300ms);  // several ticks' worth
    EXPECT_EQ(powerPolls(), afterStop);
}

// The monitor of the next connection is a new one: its start is heard with
// the flag set, and the one of the connection before polls no more.
TEST_F(MonitorTest, NextConnectionsMonitorNotifiesWithTheFlagSetAndTheFirstIsGone) {
    start("M", "S", 0);
    loopback.reg.powerLoss();
    ASSERT_TRUE(eventually([&] { return lastReceived(false); }));

    ASSERT_FALSE(dev->SetPowerFlag(1));
    monitor_.reset();  // the first connection ends
    start("M2", "S2", 5);
    ASSERT_TRUE(eventually([&] { return !received().empty() && received().back().ModelName == "M2"; }));
    EXPECT_TRUE(received().back().PowerFlag);
    EXPECT_EQ(received().back().UnsentDocs, 5);

    // One monitor polls: a single stop ends all polling.
    monitor_->stop();
    const size_t afterStop = powerPolls();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(powerPolls(), afterStop);
}

// Two connections at once (two windows, a test beside the window) each
// have their own monitor: stopping one leaves the other polling.
TEST_F(MonitorTest, MonitorsOfTwoConnectionsAreIndependent) {
    KktMonitor& first = start("M", "S", 0);
    auto other = std::make_shared<driver::OrvekDriver>(loopback.config());
    ASSERT_FALSE(other->Connect());
    KktMonitor second(other, "M2", "S2", 0, nullptr, MonitorTiming{20ms, 40ms});
    second.start();
    first.stop();
    EXPECT_EQ(first.status().ModelName, "M");
    EXPECT_EQ(second.status().ModelName, "M2");
    const size_t afterStop = powerPolls();
    ASSERT_TRUE(eventually([&] { return powerPolls() >= afterStop + 2; })) << "the second still polls";
    second.stop();
}

}  // namespace
}  // namespace ts::app
