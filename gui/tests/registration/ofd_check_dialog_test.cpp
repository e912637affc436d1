// "Проверить связь с ОФД" and "Отправить в ОФД" of the registration tab
// against a simulated register and OFD on loopback.
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <string>

#include "gui/registration/ofd_check_dialog.h"
#include "gui/registration/ofd_send_all_run.h"
#include "gui/tests/window_fixture.h"
#include "sim/ofd_server.h"

namespace ts::gui {
namespace {

// What the dialog showed, read while it was open.
struct Seen {
    // Text of the label named "ofdCheckVerdict". The tests compare its start or all of it.
    std::string verdict;
    // One entry per table row, cells left to right. The tests read column 0 as the level ("норма",
    // "сбой") and column 1 as the checked item.
    std::vector<std::vector<std::string>> rows;
    // Foreground colour of each row's first cell, in the same order as `rows`. A "сбой" row is
    // expected in (200, 0, 0) and a "норма" row in (0, 128, 0).
    std::vector<QColor> levelColours;
    // Whether the dialog offered "sendAllBtn" while it was open.
    bool sendShown = false;
    // Clipboard text read right after the dialog's copy button was pressed.
    std::string copied;
};

// A simulated OFD server is added beside the window's register. Before each test the register is
// fiscalized, so its registration report is one document waiting for the OFD. Its OFD settings
// point at the server with client "1", which the first test sees reported as the «Внешний» client
// mode.
class OfdCheckDialogTest : public WindowTest {
protected:
    // The base set-up runs first. If the server fails to start or fiscalizing fails, the test
    // stops there.
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_FALSE(ofd_.start());
        ASSERT_FALSE(register_.fiscalize());  // its registration report waits for the OFD
        pointAt(ofd_.port(), "1");
    }
    // The window's teardown runs before the server stops.
    void TearDown() override {
        WindowTest::TearDown();
        ofd_.stop();
    }
    void pointAt(int port, const std::string& client) {
        const std::string answer = register_.handle("<SET OFD='127.0.0.1' PORT='" + std::to_string(port) +
                                                    "' CLIENT='" + client + "'/>");
        ASSERT_EQ(answer.find("ERROR"), std::string::npos) << answer;
    }
    QPushButton* checkOfdBtn() const { return named<QPushButton>(*window_, "checkOfdBtn"); }
    // The send button is found by its caption, because it is looked up without an object name. If
    // no button has that caption, a failure is recorded and nullptr is returned.
    QPushButton* sendBtn() const {
        for (auto* b : window_->findChildren<QPushButton*>()) {
            if (b->text() == QString::fromUtf8("Отправить в ОФД")) return b;
        }
        ADD_FAILURE() << "no \"Отправить в ОФД\" on the registration tab";
        return nullptr;
    }
    // Documents still waiting, as the register reports them through the driver beside the window.
    int64_t unsent() { return side().GetOfdExchangeStatus().value().Count; }

    // Presses the button, reads the dialog, then presses `leaveWith` in it.
    Seen runCheck(const char* leaveWith) {
        Seen seen;
        bool closed = false;
        whenDialog(QString::fromUtf8(kOfdCheckTitle), [&](QDialog& d) {
            seen.verdict = d.findChild<QLabel*>("ofdCheckVerdict")->text().toStdString();
            const auto* table = d.findChild<QTableWidget*>("ofdCheckRows");
            for (int r = 0; r < table->rowCount(); ++r) {
                std::vector<std::string> cells;
                for (int c = 0; c < table->columnCount(); ++c) cells.push_back(table->item(r, c)->text().toStdString());
                seen.rows.push_back(cells);
                seen.levelColours.push_back(table->item(r, 0)->foreground().color());
            }
            seen.sendShown = d.findChild<QPushButton*>("sendAllBtn")->isVisible();
            d.findChild<QPushButton*>("copyBtn")->click();
            // The clipboard is read right after the copy click, before `leaveWith` can change
            // anything.
            seen.copied = QGuiApplication::clipboard()->text().toStdString();
            d.findChild<QPushButton*>(leaveWith)->click();
            closed = true;
        });
        checkOfdBtn()->click();
        EXPECT_TRUE(waitFor([&] { return closed; })) << logged();
        return seen;
    }

    sim::SimOfdServer ofd_;
};

// External mode with a document waiting: the verdict says nobody relays, the
// dialog offers the relay, and pressing it sends the document.
TEST_F(OfdCheckDialogTest, NobodyRelaysIsTheVerdictAndTheDialogSends) {
    connectTo(target());
    // Leaving with "sendAllBtn" starts the relay after the dialog is gone.
    const Seen seen = runCheck("sendAllBtn");
    EXPECT_EQ(seen.verdict.rfind("Вывод: Режим клиента «Внешний»: документы уходят, только пока", 0), 0u)
        << seen.verdict;
    ASSERT_EQ(seen.rows.size(), 7u);
    // Columns 2 and 3 of the first row are compared with themselves, so only the level and the
    // item name are pinned.
    EXPECT_EQ(seen.rows[0], (std::vector<std::string>{"норма", "ККТ и ФН", seen.rows[0][2], seen.rows[0][3]}));
    EXPECT_EQ(seen.rows[2][0], "сбой");
    EXPECT_EQ(seen.rows[2][1], "Настройки ОФД в ККТ");
    EXPECT_EQ(seen.levelColours[2], QColor(200, 0, 0));
    EXPECT_EQ(seen.levelColours[0], QColor(0, 128, 0));
    EXPECT_TRUE(seen.sendShown);
    EXPECT_EQ(seen.copied.rfind("Проверка связи с ОФД: Режим клиента «Внешний»", 0), 0u) << seen.copied;
    EXPECT_NE(seen.copied.find("\n[сбой] Настройки ОФД в ККТ: 127.0.0.1:"), std::string::npos) << seen.copied;

    // The relay runs after the dialog closes, so the outcome is the first recorded message box.
    ASSERT_TRUE(waitFor([&] { return idle() && !dialogs_->shown().empty(); })) << logged();
    EXPECT_EQ(dialogs_->last().title, "Успех");
    EXPECT_EQ(dialogs_->last().text, "Отправлено документов: 1 из 1");
    EXPECT_EQ(unsent(), 0);
    EXPECT_EQ(ofdCountLabel()->text().toStdString(), "ОФД: 0");
}

TEST_F(OfdCheckDialogTest, AHealthyRoadOffersNoSending) {
    // Client "0" overrides the "1" set in SetUp. In this mode every row is "норма" and no send is
    // offered.
    pointAt(ofd_.port(), "0");
    connectTo(target());
    const Seen seen = runCheck("closeBtn");
    EXPECT_EQ(seen.verdict, "Вывод: документы уходят");
    EXPECT_FALSE(seen.sendShown);
    for (const auto& row : seen.rows) EXPECT_EQ(row[0], "норма") << row[1] << ": " << row[3];
    settle();
    EXPECT_TRUE(dialogs_->shown().empty());
    EXPECT_EQ(unsent(), 1) << "closing the dialog sends nothing";
}

// "Отправить в ОФД" sends the whole backlog in one click, "N из M" on the
// way; "Остановить" ends it after the document being sent.
TEST_F(OfdCheckDialogTest, SendingAllShowsProgressAndStopsWhenAsked) {
    // Five added documents plus the registration report make 6. Each OFD answer takes 100 ms, long
    // enough to catch the progress at "1 из 6" and press stop before the end.
    register_.addUnsentDocuments(5);
    ofd_.setAnswerDelay(std::chrono::milliseconds(100));
    connectTo(target());
    sendBtn()->click();
    QProgressDialog* progress = nullptr;
    ASSERT_TRUE(waitFor([&] {
        progress = window_->findChild<QProgressDialog*>("sendAllProgress");
        return progress != nullptr && progress->labelText() == QString::fromUtf8("Отправлено 1 из 6");
    })) << logged();
    EXPECT_TRUE(progress->isVisible());
    QPushButton* stop = nullptr;
    for (auto* b : progress->findChildren<QPushButton*>()) {
        if (b->text() == QString::fromUtf8("Остановить")) stop = b;
    }
    ASSERT_NE(stop, nullptr);
    stop->click();
    ASSERT_TRUE(waitFor([&] { return idle() && !dialogs_->shown().empty(); })) << logged();
    EXPECT_EQ(dialogs_->last().title, "Информация");
    const std::string text = dialogs_->last().text;
    EXPECT_EQ(text.rfind("Отправлено документов: ", 0), 0u) << text;
    EXPECT_NE(text.find(" из 6.\nОтправка остановлена"), std::string::npos) << text;
    // After stopping, some documents remain but not all. For example, if 2 were sent, left is 4
    // and the box must contain "2 из 6".
    const int64_t left = unsent();
    EXPECT_GT(left, 0);
    EXPECT_LT(left, 6);
    EXPECT_NE(text.find(std::to_string(6 - left) + " из 6"), std::string::npos) << text;
    EXPECT_TRUE(waitFor([&] { return window_->findChild<QProgressDialog*>("sendAllProgress") == nullptr; }))
        << "the box is gone";
}

TEST_F(OfdCheckDialogTest, AFailedSendingSaysWhyAndWhatToDo) {
    // The OFD answers with a wrong checksum, so the single waiting document is not sent and stays
    // counted.
    ofd_.setWrongCrc(true);
    connectTo(target());
    sendBtn()->click();
    ASSERT_TRUE(waitFor([&] { return idle() && !dialogs_->shown().empty(); })) << logged();
    EXPECT_EQ(dialogs_->last().title, "Ошибка");
    const std::string text = dialogs_->last().text;
    EXPECT_EQ(text.rfind("Отправлено документов: 0 из 1.\nДокумент 1 не отправлен. ОФД 127.0.0.1:", 0), 0u) << text;
    EXPECT_NE(text.find("отвечает на пинг ошибкой"), std::string::npos) << text;
    EXPECT_NE(text.find("\nОшибка отправки: ошибка отправки в ОФД: "), std::string::npos) << text;
    EXPECT_EQ(unsent(), 1);
}

}  // namespace
}  // namespace ts::gui
