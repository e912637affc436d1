// The window's one way to the connected register, against the simulated
// register: results of a register no longer connected are dropped, nothing
// runs without a register, and one fiscal or writing operation runs at a time.
#include <atomic>

#include "app/diagnostic_log.h"
#include "gui/tests/window_fixture.h"

namespace ts::gui {
namespace {

const char* const kDroppedLine = "[GUI] Результат от ККТ, которая уже не подключена, отброшен";

class WindowContextTest : public WindowTest {
protected:
    WindowContext& ctx() { return window_->context(); }

    // Starts work on the connected register that waits for the gate, then
    // reads the model; `done` counts the results that arrived.
    void startHeldWork(Gate& gate, std::atomic<int>& done, ExclusiveHold hold = {}) {
        ASSERT_TRUE(ctx().runOnDevice(
            [&gate](driver::Driver& d) {
                gate.pass();
                return d.GetModel().ok();
            },
            [&done](bool) { ++done; }, std::move(hold)));
        ASSERT_TRUE(waitFor([&] { return gate.reached(); }));
    }

    app::DiagLogCapture diag_;
};

// A result comes back for the register it was started on, and only while
// that connection lasts: not after a disconnect, nor after a new connection
// to the same register (a new session).
TEST_F(WindowContextTest, ResultOfARegisterNoLongerConnectedIsDropped) {
    connectTo(target());
    {
        Gate gate;
        std::atomic<int> done{0};
        startHeldWork(gate, done);
        gate.open();
        ASSERT_TRUE(waitFor([&] { return done == 1 && idle(); }));
        EXPECT_FALSE(diag_.contains(kDroppedLine));
    }
    const struct {
        const char* name;
        bool reconnect;
    } cases[] = {{"disconnected", false}, {"connected again", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!ctx().currentDriver()) connectTo(target());
        diag_.clear();
        Gate gate;
        std::atomic<int> done{0};
        startHeldWork(gate, done);
        actionBtn()->click();  // "Отключить"
        ASSERT_FALSE(ctx().currentDriver());
        if (c.reconnect) {
            type(target());
            actionBtn()->click();
            ASSERT_TRUE(waitFor([&] { return ctx().currentDriver() != nullptr; }));
        }
        gate.open();
        ASSERT_TRUE(waitFor([&] { return idle() && diag_.contains(kDroppedLine); })) << logged();
        EXPECT_EQ(done, 0);
        if (c.reconnect) {
            ASSERT_TRUE(waitFor([&] { return idleConnected(); }));
            actionBtn()->click();
        }
    }
}

TEST_F(WindowContextTest, WithoutARegisterNothingRunsAndTheBoxSaysSo) {
    bool ran = false;
    EXPECT_FALSE(ctx().runOnDevice([&ran](driver::Driver&) { ran = true; }, [] {}));
    settle();
    EXPECT_FALSE(ran);
    ASSERT_EQ(dialogs_->shown().size(), 1u);
    EXPECT_EQ(dialogs_->last().title, "Ошибка");
    EXPECT_EQ(dialogs_->last().text, "Нет подключения к ККТ");
    EXPECT_FALSE(dialogs_->last().question);
}

// The hold given with the work lasts until its result has been shown, or
// dropped; meanwhile every other start is refused with a line in the log.
TEST_F(WindowContextTest, SecondExclusiveStartIsRefusedWhileTheFirstRuns) {
    connectTo(target());
    for (const bool disconnect : {false, true}) {
        SCOPED_TRACE(disconnect ? "result dropped" : "result shown");
        ExclusiveHold hold = ctx().beginExclusive("Запись настроек");
        ASSERT_TRUE(hold);
        Gate gate;
        std::atomic<int> done{0};
        startHeldWork(gate, done, std::move(hold));
        EXPECT_TRUE(ctx().exclusiveRunning());

        EXPECT_FALSE(ctx().beginExclusive("Тех. сброс"));
        ASSERT_TRUE(
            waitFor([&] { return logHas("Операция «Запись настроек» ещё выполняется: «Тех. сброс» не начата."); }));
        if (disconnect) actionBtn()->click();
        gate.open();
        // The hold ends with the result, shown or dropped.
        ASSERT_TRUE(waitFor([&] { return idle() && !ctx().exclusiveRunning(); }));
        EXPECT_EQ(done, disconnect ? 0 : 1);
        EXPECT_TRUE(ctx().beginExclusive("Тех. сброс"));
    }
    EXPECT_TRUE(dialogs_->shown().empty());
}

}  // namespace
}  // namespace ts::gui
