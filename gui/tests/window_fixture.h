// A main window wired to a simulated register on loopback, with recorded
// dialogs, and waits that keep the window's events flowing.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/connection/connection_profiles.h"
#include "driver/orvek_driver.h"
#include "gui/window/dialogs.h"
#include "gui/widgets/elided_label.h"
#include "gui/info/info_tab.h"
#include "gui/window/log_panel.h"
#include "gui/window/main_window.h"
#include "gui/window/window_context.h"
#include "testsupport/eventually.h"
#include "testsupport/loopback_register.h"

namespace ts::gui {

// Records every dialog the window asks for, with title, text, icon and whether it returned an
// answer. It answers from values the test sets beforehand. One mutex guards all state, so tests
// can read records while other threads add them.
class RecordingDialogs final : public Dialogs {
public:
    // question is false for plain messages and true for the yes/no, save and integer dialogs,
    // which return an answer.
    struct Shown {
        std::string title, text;
        DialogIcon icon;
        bool question;
    };

    void showMessage(const std::string& title, const std::string& text, DialogIcon icon) override {
        std::function<void()> whileShown;
        {
            std::lock_guard lock(mu_);
            shown_.push_back({title, text, icon, false});
            // The hook is copied under the lock and called after releasing it, so the hook may
            // itself show dialogs or call shown() without locking mu_ twice.
            whileShown = whileShown_;
        }
        if (whileShown) whileShown();
    }
    // Runs while a message box is "open": a real box runs the window's
    // events meanwhile, which `fn` can do to show what happens behind it.
    void whileShown(std::function<void()> fn) {
        std::lock_guard lock(mu_);
        whileShown_ = std::move(fn);
    }
    bool askYesNo(const std::string& title, const std::string& text, DialogIcon icon) override {
        std::lock_guard lock(mu_);
        shown_.push_back({title, text, icon, true});
        // Returns whatever answer() last set, yes by default.
        return answerYes_;
    }
    std::optional<std::string> askSaveFile(const std::string& title, const std::string& filter,
                                           const std::string& proposed) override {
        std::lock_guard lock(mu_);
        // The save request is recorded with the filter and the proposed name joined by a newline
        // as its text.
        shown_.push_back({title, filter + "\n" + proposed, DialogIcon::None, true});
        return savePath_;
    }
    std::optional<int64_t> askInteger(const std::string& title, const std::string& label, int64_t proposed,
                                      int64_t min, int64_t max) override {
        std::lock_guard lock(mu_);
        // Text example: label Copies, proposed 5, range 1..10 gives "Copies\n5 (1..10)".
        shown_.push_back({title,
                          label + "\n" + std::to_string(proposed) + " (" + std::to_string(min) + ".." +
                              std::to_string(max) + ")",
                          DialogIcon::None, true});
        // Until enterInteger is called, the proposed value is returned as if accepted; afterwards
        // the set value is returned, where nullopt means a cancel.
        if (!integerSet_) return proposed;
        return integer_;
    }
    // The number dialog's answer; nothing is a cancel. Until set, the
    // proposed number is taken.
    void enterInteger(std::optional<int64_t> value) {
        std::lock_guard lock(mu_);
        integer_ = value;
        integerSet_ = true;
    }
    // The save dialog's answer; nothing is a cancel.
    void saveTo(std::optional<std::string> path) {
        std::lock_guard lock(mu_);
        savePath_ = std::move(path);
    }
    void answer(bool yes) {
        std::lock_guard lock(mu_);
        answerYes_ = yes;
    }
    // Returns a copy, so callers can inspect it while other threads keep recording.
    std::vector<Shown> shown() const {
        std::lock_guard lock(mu_);
        return shown_;
    }
    // The last one shown; before any, one with no title.
    Shown last() const {
        std::lock_guard lock(mu_);
        return shown_.empty() ? Shown{"", "", DialogIcon::None, false} : shown_.back();
    }

private:
    // mutable so the const readers can lock it.
    mutable std::mutex mu_;
    std::vector<Shown> shown_;
    bool answerYes_ = true;
    std::optional<std::string> savePath_;
    std::optional<int64_t> integer_;
    // Tells "not set" apart from a set nullopt (a cancel), which integer_ alone cannot.
    bool integerSet_ = false;
    std::function<void()> whileShown_;
};

// Holds a background step until the test lets it go (always by the end).
class Gate {
public:
    // Opening on destruction releases a thread still waiting in pass(), so it is not left blocked
    // when a test ends early.
    ~Gate() { open(); }
    // The held side: waits until open().
    void pass() {
        std::unique_lock lock(mu_);
        // reached_ is set before waiting, so the test can see via reached() that the step has
        // arrived while it is still held.
        reached_ = true;
        cv_.notify_all();
        // The predicate covers spurious wakeups and an open() that came before pass(), in which
        // case pass() returns at once.
        cv_.wait(lock, [this] { return open_; });
    }
    bool reached() const {
        std::lock_guard lock(mu_);
        return reached_;
    }
    void open() {
        std::lock_guard lock(mu_);
        open_ = true;
        cv_.notify_all();
    }

private:
    mutable std::mutex mu_;
    std::condition_variable cv_;
    bool reached_ = false;
    bool open_ = false;
};

// Polls `condition` with the window's events processed in between.
template <class Condition>
bool waitFor(Condition condition, std::chrono::seconds limit = std::chrono::seconds(20)) {
    // Between checks the window's events are processed for up to 10 ms, so work queued to the
    // window thread runs while the test waits. The default limit is 20 seconds.
    return testsupport::eventually(condition, limit, [] { QApplication::processEvents(QEventLoop::AllEvents, 10); });
}

// Runs `fn` on the first modal dialog titled `title`, once it is open.
inline void whenDialog(const QString& title, std::function<void(QDialog&)> fn) {
    // Parented to the application because the dialog does not exist yet; it checks every 10 ms.
    auto* timer = new QTimer(QCoreApplication::instance());  // gone with the application if no dialog comes
    timer->setInterval(10);
    // Set up before the action that opens the dialog: a modal dialog's own event loop keeps this
    // timer firing while the dialog is up.
    QObject::connect(timer, &QTimer::timeout, [timer, title, fn] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog->windowTitle() != title) return;
        timer->stop();
        // deleteLater rather than delete, since this runs inside the timer's own timeout slot.
        timer->deleteLater();
        fn(*dialog);
    });
    timer->start();
}

inline std::vector<std::string> textLines(const QPlainTextEdit* edit) {
    std::vector<std::string> lines;
    for (const QString& l : edit->toPlainText().split('\n')) lines.push_back(l.toStdString());
    // split on text ending in a newline yields an empty last piece. Dropping it turns "a\nb\n"
    // into {a, b}, and an empty edit into {}.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();  // the last line's end
    return lines;
}

inline std::vector<std::string> comboItems(const QComboBox* combo) {
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
    return items;
}

// The window's control of that object name (the names the pages give them).
template <class T>
T* named(const QWidget& root, const char* name) {
    // findChild searches the whole subtree. A missing name is reported with the name itself, and
    // nullptr is returned.
    T* found = root.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears saved profiles so each window starts with none; the first-state checks and the
        // profile test's width reference rely on this.
        ASSERT_FALSE(app::ClearProfiles());
        ASSERT_FALSE(loopback_.start());
        WindowDeps deps;
        deps.dialogs = dialogs_;
        deps.connection.serialPorts = [] { return std::vector<std::string>{}; };
        // Short monitor timings of 20 and 50 ms keep waits in the tests short.
        deps.connection.monitorTiming = {std::chrono::milliseconds(20), std::chrono::milliseconds(50)};
        // customise runs before the window is built, so derived fixtures can change deps.
        customise(deps);
        window_ = std::make_unique<MainWindow>(deps);
        window_->show();
    }
    void TearDown() override {
        // Reverse of SetUp: the window, which may hold a connection to the loopback, is destroyed
        // before the loopback stops.
        window_.reset();
        loopback_.stop();
    }
    virtual void customise(WindowDeps&) {}

    // The controls, by the names the pages give them.
    QComboBox* deviceCombo() const { return named<QComboBox>(*window_, "deviceCombo"); }
    QPushButton* actionBtn() const { return named<QPushButton>(*window_, "actionBtn"); }
    QPushButton* clearProfilesBtn() const { return named<QPushButton>(*window_, "clearProfilesBtn"); }
    QWidget* kktStatusPanel() const { return named<QWidget>(*window_, "kktStatusPanel"); }
    QLabel* modelLabel() const { return named<QLabel>(*window_, "modelLabel"); }
    QLabel* serialLabel() const { return named<QLabel>(*window_, "serialLabel"); }
    QLabel* ofdCountLabel() const { return named<QLabel>(*window_, "ofdCountLabel"); }
    QLabel* powerIndicator() const { return named<QLabel>(*window_, "powerIndicator"); }
    QTabWidget* tabs() const { return named<QTabWidget>(*window_, "tabs"); }
    QPushButton* refreshBtn() const { return named<QPushButton>(*window_, "refreshBtn"); }
    QPlainTextEdit* infoText() const { return named<QPlainTextEdit>(*window_, "infoText"); }
    QPushButton* printXBtn() const { return named<QPushButton>(*window_, "printXBtn"); }
    QPushButton* printCopyBtn() const { return named<QPushButton>(*window_, "printCopyBtn"); }
    QPushButton* printZBtn() const { return named<QPushButton>(*window_, "printZBtn"); }
    QPushButton* feedCutBtn() const { return named<QPushButton>(*window_, "feedCutBtn"); }
    QGroupBox* logGroup() const { return named<QGroupBox>(*window_, "logGroup"); }
    QPushButton* collapseLogBtn() const { return named<QPushButton>(*window_, "collapseLogBtn"); }
    QPlainTextEdit* logText() const { return named<QPlainTextEdit>(*window_, "logText"); }
    QWidget* logBar() const { return named<QWidget>(*window_, "logBar"); }
    QPushButton* expandLogBtn() const { return named<QPushButton>(*window_, "expandLogBtn"); }
    ElidedLabel* lastLogLabel() const { return named<ElidedLabel>(*window_, "lastLogLabel"); }

    std::string target() const { return loopback_.target(); }

    void type(const std::string& text) { deviceCombo()->setEditText(QString::fromStdString(text)); }

    std::string caption() const { return actionBtn()->text().toStdString(); }

    // No background task running.
    bool idle() const { return window_->context().pendingTasks() == 0; }
    void settle() { ASSERT_TRUE(waitFor([&] { return idle(); })); }
    // Settled: no task running and the summary shown.
    bool idleConnected() const {
        // Connected and settled means four things together: a current driver exists, the status
        // panel shows, no tasks are pending and the info tab shows its summary.
        return window_->context().currentDriver() && !kktStatusPanel()->isHidden() && idle() &&
               window_->infoTab().showsSummary();
    }

    void connectTo(const std::string& text) {
        type(text);
        // The typed text must already have turned the caption to Подключить, so the click connects
        // rather than searches.
        ASSERT_EQ(caption(), "Подключить");
        actionBtn()->click();
        // On timeout the whole log is printed with the failure.
        ASSERT_TRUE(waitFor([&] { return idleConnected(); })) << logged();
    }

    std::string logged() const { return logText()->toPlainText().toStdString(); }
    bool logHas(const std::string& fragment) const { return logged().find(fragment) != std::string::npos; }

    std::vector<std::string> commands() const { return loopback_.commands(); }
    size_t count(const std::string& command) const { return loopback_.count(command); }

    // Another client of the same register, for changing or reading its state
    // behind the window's back.
    driver::OrvekDriver& side() {
        // Made on first use and then reused. A failed Connect, signalled by a true result, marks
        // the test failed but still returns the driver.
        if (!side_) {
            side_ = std::make_unique<driver::OrvekDriver>(loopback_.config());
            EXPECT_FALSE(side_->Connect());
        }
        return *side_;
    }

    // Declared before the references below, which bind to its members and so must initialise after
    // it.
    testsupport::LoopbackRegister loopback_;
    sim::SimRegister& register_ = loopback_.reg;
    sim::TcpServer& server_ = loopback_.server;
    sim::LinkFaults& faults_ = loopback_.faults;
    // Shared with each window through deps.dialogs, so the records stay readable after the window
    // is gone.
    std::shared_ptr<RecordingDialogs> dialogs_ = std::make_shared<RecordingDialogs>();
    std::unique_ptr<MainWindow> window_;
    // Declared after loopback_, so it is destroyed before the register it is connected to.
    std::unique_ptr<driver::OrvekDriver> side_;
};

}  // namespace ts::gui
