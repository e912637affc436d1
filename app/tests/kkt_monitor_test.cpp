/*
 * Tests the background monitor against a loopback register. StartMonitor sends one status at once,
 * then polls the power flag each tick and reports through the update callback and the diagnostic
 * log only when the flag changes, while LastUpdate moves on every poll. StopMonitor waits for a
 * poll in progress and ends polling. The fixture shortens timing, connects, sets the flag and
 * records every status the callback receives. Tests wait with eventually because reports come from
 * another thread.
 */
#include "app/kkt_monitor.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/diagnostic_log.h"
#include "testsupport/eventually.h"
#include "testsupport/loopback_register.h"

namespace ts::app {
namespace {

using namespace std::chrono_literals;

using testsupport::eventually;

class MonitorTest : public testsupport::LoopbackRegisterTest {
protected:
    void SetUp() override {
        // Short timings keep polls frequent, so waits of a few hundred milliseconds cover several
        // ticks.
        setMonitorTiming({20ms, 40ms});
        LoopbackRegisterTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_FALSE(dev->Connect());
        // Both calls return an error that tests false on success; powerLoss later clears this
        // flag, which the monitor reports as a restart.
        ASSERT_FALSE(dev->SetPowerFlag(1));
        // The callback runs on a detached thread that may outlive the test:
        // it holds the list, not the fixture.
        SetUpdateCallback([received = received_](KktPanelStatus s) {
            std::lock_guard lock(received->mu);
            received->statuses.push_back(s);
        });
    }
    void TearDown() override {
        // Stops polling before the loopback register goes down and before the callback is cleared.
        StopMonitor();
        SetUpdateCallback(nullptr);
        LoopbackRegisterTest::TearDown();
    }

    std::vector<KktPanelStatus> received() {
        std::lock_guard lock(received_->mu);
        return received_->statuses;
    }
    // Counts the power-flag requests the loopback received, so tests can wait until polls have
    // happened.
    size_t powerPolls() { return loopback.count("<GET POWER='?'/>"); }
    bool lastReceived(bool flag) {
        const auto r = received();
        return !r.empty() && r.back().PowerFlag == flag;
    }

    DiagLogCapture diag_;
    struct Received {
        std::mutex mu;
        std::vector<KktPanelStatus> statuses;
    };
    std::shared_ptr<Received> received_ = std::make_shared<Received>();
};

TEST_F(MonitorTest, RestartIsNoticedAndRecoveryAfterTheFlagIsSetAgain) {
    // The start report carries the passed model, serial and unsent count together with the flag
    // set by SetUp.
    StartMonitor(dev, "Orvek-01Ф", "0493001234", 2);
    ASSERT_TRUE(eventually([&] { return received().size() == 1; }));
    EXPECT_TRUE(received()[0].PowerFlag);
    EXPECT_EQ(received()[0].ModelName, "Orvek-01Ф");
    EXPECT_EQ(received()[0].SerialNumber, "0493001234");
    EXPECT_EQ(received()[0].UnsentDocs, 2);
    EXPECT_TRUE(diag_.contains("[MONITOR] Мониторинг ККТ запущен (Тихий режим)"));

    loopback.reg.powerLoss();
    ASSERT_TRUE(eventually([&] { return lastReceived(false); }));
    EXPECT_TRUE(diag_.contains("[MONITOR] ВНИМАНИЕ: Обнаружена перезагрузка ККТ! (Флаг сброшен)"));
    EXPECT_FALSE(monitorStatus().PowerFlag);

    ASSERT_FALSE(dev->SetPowerFlag(1));
    ASSERT_TRUE(eventually([&] { return lastReceived(true); }));
    EXPECT_TRUE(diag_.contains("[MONITOR] Питание восстановлено/подтверждено."));
    // Three reports in all: the start, the drop and the recovery.
    EXPECT_EQ(received().size(), 3u);

    // The polls stay out of the traffic log.
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("GET POWER"), std::string::npos) << line;
}

TEST_F(MonitorTest, SteadyFlagOnlyAdvancesLastUpdate) {
    StartMonitor(dev, "M", "S", 0);
    const auto started = monitorStatus().LastUpdate;
    ASSERT_TRUE(eventually([&] { return received().size() == 1; }));
    ASSERT_TRUE(eventually([&] { return powerPolls() >= 3; }));
    // Each poll advances LastUpdate even when nothing is reported.
    ASSERT_TRUE(eventually([&] { return monitorStatus().LastUpdate > started; }));
    EXPECT_EQ(received().size(), 1u);  // only the start
    EXPECT_TRUE(monitorStatus().PowerFlag);
}

TEST_F(MonitorTest, SilentDeviceIsSkippedAndPolledAgain) {
    StartMonitor(dev, "M", "S", 0);
    ASSERT_TRUE(eventually([&] { return powerPolls() >= 1; }));
    // The next three answers fail, so the first polls after the power loss cannot observe the
    // cleared flag.
    loopback.faults.failNext(3, {"1", "", "", ""});
    loopback.reg.powerLoss();
    const size_t before = powerPolls();
    ASSERT_TRUE(eventually([&] { return powerPolls() >= before + 3; }));
    // The failed answers changed nothing; the next good poll sees the restart.
    ASSERT_TRUE(eventually([&] { return lastReceived(false); }));
    // Only the start and the restart were reported; the failed polls added none.
    EXPECT_EQ(received().size(), 2u);
}

TEST_F(MonitorTest, StopWithoutMonitorWritesNothing) {
    StopMonitor();
    // Without a running monitor there is no stop message to log.
    EXPECT_TRUE(diag_.lines().empty());
}

TEST_F(MonitorTest, StopLetsThePollInProgressFinishAndNoneFollows) {
    StartMonitor(dev, "M", "S", 0);
    ASSERT_TRUE(eventually([&] { return powerPolls() >= 1; }));
    const auto beforeSlowPoll = monitorStatus().LastUpdate;
    // Answers now take 300 ms, far longer than a tick, so a poll is caught waiting when
    // StopMonitor runs.
    loopback.faults.setDelay(300ms);
    const size_t polls = powerPolls();
    ASSERT_TRUE(eventually([&] { return powerPolls() > polls; }));  // a poll now waits for its answer

    StopMonitor();
    // The waiting poll was answered and stored before StopMonitor returned.
    EXPECT_GT(monitorStatus().LastUpdate, beforeSlowPoll);
    EXPECT_TRUE(diag_.contains("[MONITOR] Мониторинг ККТ остановлен"));
    loopback.faults.setDelay(0ms);

    const size_t afterStop = powerPolls();
    // Several ticks at the test timing pass; no new poll may arrive.
    std::this_thread::sleep_for(300ms);  // several ticks' worth
    EXPECT_EQ(powerPolls(), afterStop);
}

TEST_F(MonitorTest, SecondStartNotifiesWithTheFlagSetAndReplacesTheFirst) {
    StartMonitor(dev, "M", "S", 0);
    loopback.reg.powerLoss();
    ASSERT_TRUE(eventually([&] { return lastReceived(false); }));

    ASSERT_FALSE(dev->SetPowerFlag(1));
    // The second start's report uses its own model, serial and unsent count and the flag just set
    // again.
    StartMonitor(dev, "M2", "S2", 5);
    // The first monitor may still report the flag set before it is replaced.
    ASSERT_TRUE(eventually([&] { return !received().empty() && received().back().ModelName == "M2"; }));
    EXPECT_TRUE(received().back().PowerFlag);
    EXPECT_EQ(received().back().UnsentDocs, 5);

    // One monitor polls: a single stop ends all polling.
    StopMonitor();
    // A single StopMonitor ends all polling, so the first monitor no longer polls either.
    const size_t afterStop = powerPolls();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(powerPolls(), afterStop);
}

}  // namespace
}  // namespace ts::app
