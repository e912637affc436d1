#include "gui/window/task_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "testsupport/eventually.h"

namespace ts::gui {
namespace {

// A task waiting on the device must not hold up the next one.
TEST(TaskPool, ABlockedTaskDoesNotHoldUpTheNext) {
    TaskPool pool(8);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> blockedStarted{false};
    std::atomic<bool> nextRan{false};
    pool.start([&] {
        blockedStarted = true;
        released.wait();
    });
    pool.start([&] { nextRan = true; });
    EXPECT_TRUE(testsupport::eventually([&] { return nextRan.load(); }));
    EXPECT_TRUE(blockedStarted);
    release.set_value();
    pool.waitForDone();
}

TEST(TaskPool, WaitingAndEndingTakeEveryQueuedTask) {
    std::atomic<int> ran{0};
    {
        TaskPool pool(2);
        for (int i = 0; i < 50; ++i) pool.start([&] { ++ran; });
        pool.waitForDone();
        EXPECT_EQ(ran, 50);
        for (int i = 0; i < 50; ++i) pool.start([&] { ++ran; });
    }  // the pool's end waits for the second fifty too
    EXPECT_EQ(ran, 100);
}

}  // namespace
}  // namespace ts::gui
