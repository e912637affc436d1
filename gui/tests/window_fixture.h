// A main window wired to a simulated register on loopback, with recorded
// dialogs, and waits that keep the window's events flowing.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/connection_profiles.h"
#include "gui/dialogs.h"
#include "gui/main_window.h"
#include "testsupport/eventually.h"
#include "testsupport/loopback_register.h"

namespace ts::gui {

class RecordingDialogs final : public Dialogs {
public:
    struct Shown {
        std::string title, text;
        DialogIcon icon;
        bool question;
    };

    void showMessage(const std::string& title, const std::string& text, DialogIcon icon) override {
        std::lock_guard lock(mu_);
        shown_.push_back({title, text, icon, false});
    }
    bool askYesNo(const std::string& title, const std::string& text, DialogIcon icon) override {
        std::lock_guard lock(mu_);
        shown_.push_back({title, text, icon, true});
        return answerYes_;
    }
    void answer(bool yes) {
        std::lock_guard lock(mu_);
        answerYes_ = yes;
    }
    std::vector<Shown> shown() const {
        std::lock_guard lock(mu_);
        return shown_;
    }

private:
    mutable std::mutex mu_;
    std::vector<Shown> shown_;
    bool answerYes_ = true;
};

// Polls `condition` with the window's events processed in between.
template <class Condition>
bool waitFor(Condition condition, std::chrono::seconds limit = std::chrono::seconds(20)) {
    return testsupport::eventually(condition, limit, [] { QApplication::processEvents(QEventLoop::AllEvents, 10); });
}

inline std::vector<std::string> textLines(const QPlainTextEdit* edit) {
    std::vector<std::string> lines;
    for (const QString& l : edit->toPlainText().split('\n')) lines.push_back(l.toStdString());
    if (!lines.empty() && lines.back().empty()) lines.pop_back();  // the last line's end
    return lines;
}

inline std::vector<std::string> comboItems(const QComboBox* combo) {
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
    return items;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(app::ClearProfiles());
        ASSERT_FALSE(loopback_.start());
        WindowDeps deps;
        deps.dialogs = dialogs_;
        deps.serialPorts = [] { return std::vector<std::string>{}; };
        customise(deps);
        window_ = std::make_unique<MainWindow>(deps);
        window_->show();
    }
    void TearDown() override {
        window_.reset();
        loopback_.stop();
    }
    virtual void customise(WindowDeps&) {}

    std::string target() const { return loopback_.target(); }

    void type(const std::string& text) { window_->deviceCombo->setEditText(QString::fromStdString(text)); }

    std::string caption() const { return window_->actionBtn->text().toStdString(); }

    // Settled: no task running and the summary shown.
    bool idleConnected() const {
        const QString info = window_->infoText->toPlainText();
        return window_->currentDriver() && !window_->kktStatusPanel->isHidden() && window_->pendingTasks() == 0 &&
               !info.isEmpty() && info != QString::fromUtf8("Загрузка данных...");
    }

    void connectTo(const std::string& text) {
        type(text);
        ASSERT_EQ(caption(), "Подключить");
        window_->actionBtn->click();
        ASSERT_TRUE(waitFor([&] { return idleConnected(); })) << logged();
    }

    std::string logged() const { return window_->logText->toPlainText().toStdString(); }
    bool logHas(const std::string& fragment) const { return logged().find(fragment) != std::string::npos; }

    std::vector<std::string> commands() const { return loopback_.commands(); }
    size_t count(const std::string& command) const { return loopback_.count(command); }

    testsupport::LoopbackRegister loopback_;
    sim::SimRegister& register_ = loopback_.reg;
    sim::TcpServer& server_ = loopback_.server;
    std::shared_ptr<RecordingDialogs> dialogs_ = std::make_shared<RecordingDialogs>();
    std::unique_ptr<MainWindow> window_;
};

}  // namespace ts::gui
