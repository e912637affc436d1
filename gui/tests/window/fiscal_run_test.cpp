// A fiscal operation against the simulated register, held at its fiscal
// command while the engineer tries to disconnect or to connect another
// register: the connection waits for it, and its result reaches the log panel
// and a box naming the register it ran on, whatever is connected when it
// comes.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <atomic>
#include <thread>

#include "gui/registration/registration_tab.h"
#include "gui/tests/registration/registration_form.h"
#include "gui/tests/window_fixture.h"

namespace ts::gui {
namespace {

const char* const kSerialA = "0493001234";
const char* const kSerialB = "0493007777";
const char* const kInn = "1234567890";

// What the engineer tries while the operation runs.
enum class Attempt {
    Disconnect,          // presses "Отключить"
    ChooseAnother,       // chooses register B and presses the button
    ConnectionReplaced,  // B becomes the connected register all the same
};

const char* attemptName(Attempt a) {
    switch (a) {
        case Attempt::Disconnect: return "Disconnect";
        case Attempt::ChooseAnother: return "ChooseAnother";
        case Attempt::ConnectionReplaced: return "ConnectionReplaced";
    }
    return "";
}

struct FiscalRow {
    const char* name;
    int tab;                 // the page of its button
    const char* button;      // the button's caption
    bool registered;         // A is registered first (its form read), else the form is typed
    bool shiftOpen;          // A's shift is open first
    const char* held;        // the fiscal command, held until the test lets it go
    const char* running;     // the connection bar's reason to wait
    const char* made;        // the result line after "ККТ 0493001234: "
    const char* shownHere;   // the box or report shown while A is connected
    const char* headline;    // the first line of the "Успех" box's own text
};

const FiscalRow kRows[] = {
    {"Registration", 1, "Регистрация", false, false, "<REG ",
     "Идёт регистрация ККТ 0493001234 — дождитесь её завершения.", "регистрация выполнена, ФД ",
     "Отчет о регистрации", "Регистрация выполнена."},
    {"Reregistration", 1, "Перерегистрация", true, false, "<REG ",
     "Идёт перерегистрация ККТ 0493001234 — дождитесь её завершения.", "перерегистрация выполнена, ФД ",
     "Отчет о перерегистрации", "Перерегистрация выполнена."},
    {"FnReplacement", 1, "Замена ФН", true, false, "<REG ",
     "Идёт замена ФН ККТ 0493001234 — дождитесь её завершения.", "ФН заменён, ФД ", "Успех", "ФН заменен!"},
    {"FnClosing", 1, "Закрытие ФН", true, false, "<MAKE FISCAL='CLOSE'",
     "Идёт закрытие фискального архива ККТ 0493001234 — дождитесь его завершения.", "фискальный архив закрыт, ФД ",
     "Отчет о закрытии фискального архива", "Фискальный архив закрыт."},
    {"ZReport", 0, "Z-Отчет", false, true, "<Do SHIFT='CLOSE'",
     "Идёт закрытие смены (Z-отчёт) ККТ 0493001234 — дождитесь его завершения.", "смена №", "Успех",
     "Смена закрыта."},
};

void PrintTo(const FiscalRow& row, std::ostream* os) { *os << row.name; }

sim::RegisterOptions registerB() {
    sim::RegisterOptions o;
    o.identity.serial = kSerialB;
    o.fnSerial = "9999078900007777";
    return o;
}

// What a box or report showed, and whether the connection still waited then.
struct Seen {
    std::string title, text;
    bool buttonEnabled;
};

class FiscalRunTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_FALSE(other_.start());
        // A box records what it says and the connection bar behind it.
        dialogs_->whileShown([this] {
            const auto last = dialogs_->last();
            seen_.push_back({last.title, last.text, actionBtn()->isEnabled()});
        });
        // A report dialog likewise, closed at once.
        reportCloser_.setInterval(10);
        QObject::connect(&reportCloser_, &QTimer::timeout, [this] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (d == nullptr) return;
            seen_.push_back({d->windowTitle().toStdString(), "", actionBtn()->isEnabled()});
            d->reject();
        });
        reportCloser_.start();
    }
    void TearDown() override {
        reportCloser_.stop();
        dialogs_->whileShown(nullptr);
        window_->context().setCurrentDriver(nullptr);
        WindowTest::TearDown();
        other_.stop();
    }

    RegistrationTab& registrationTab() const { return *window_->findChild<RegistrationTab*>(); }
    QPushButton* button(const FiscalRow& row) const {
        return byName<QPushButton>(*tabs()->widget(row.tab), QString::fromUtf8(row.button));
    }

    // A in the state the operation needs, connected, its page ready.
    void prepare(const FiscalRow& row) {
        if (row.registered) {
            ASSERT_FALSE(register_.fiscalize(kInn));
        }
        if (row.shiftOpen) {
            ASSERT_FALSE(side().OpenShift("Тест"));
        }
        connectTo(target());
        tabs()->setCurrentIndex(row.tab);
        if (row.registered) {
            ASSERT_TRUE(waitFor([&] { return idle() && registrationTab().formSerial() == kSerialA; })) << logged();
            byName<QLineEdit>(registrationTab(), QString::fromUtf8("Причины перерегистрации"))->setText("3");
        } else {
            settle();
            if (row.tab == 1) fillRegistrationForm(registrationTab(), kInn, kSerialA);
        }
    }

    // The register's fiscal command waits at `gate` until it opens.
    void hold(Gate& gate, const std::string& prefix) {
        loopback_.setTwist([&gate, prefix](const std::string& command, const auto& execute) {
            if (command.rfind(prefix, 0) == 0) gate.pass();
            return execute();
        });
    }

    void attempt(Attempt a) {
        switch (a) {
            case Attempt::Disconnect:
                actionBtn()->click();
                break;
            case Attempt::ChooseAnother:
                window_->connectionBar().connectTo(other_.target());
                break;
            case Attempt::ConnectionReplaced: {
                auto b = std::make_shared<driver::OrvekDriver>(other_.config());
                ASSERT_FALSE(b->Connect());
                window_->context().setCurrentDriver(b, kSerialB);
                break;
            }
        }
    }

    size_t linesWith(const std::string& fragment) const {
        const std::string all = logged();
        size_t n = 0;
        for (size_t at = all.find(fragment); at != std::string::npos; at = all.find(fragment, at + 1)) ++n;
        return n;
    }

    testsupport::LoopbackRegister other_{registerB()};
    std::vector<Seen> seen_;
    QTimer reportCloser_;
};

class FiscalRunTable : public FiscalRunTest, public ::testing::WithParamInterface<std::tuple<FiscalRow, Attempt>> {};

TEST_P(FiscalRunTable, TheConnectionWaitsAndTheResultIsTold) {
    const auto& [row, how] = GetParam();
    prepare(row);
    Gate gate;
    hold(gate, row.held);
    button(row)->click();
    ASSERT_TRUE(waitFor([&] { return gate.reached(); })) << logged();

    // The connection waits, and says for what.
    EXPECT_FALSE(actionBtn()->isEnabled());
    EXPECT_EQ(actionBtn()->toolTip().toStdString(), row.running);
    EXPECT_FALSE(deviceCombo()->isEnabled());
    EXPECT_EQ(deviceCombo()->toolTip().toStdString(), row.running);
    const QString shownTarget = deviceCombo()->currentText();
    attempt(how);
    const bool replaced = how == Attempt::ConnectionReplaced;
    if (!replaced) {
        EXPECT_EQ(window_->context().currentDevice().serial, kSerialA);
        EXPECT_EQ(caption(), "Отключить");
        EXPECT_EQ(deviceCombo()->currentText(), shownTarget);
    }
    gate.open();

    const std::string line = std::string("ККТ ") + kSerialA + ": " + row.made;
    ASSERT_TRUE(waitFor([&] { return idle() && logHas(line) && !seen_.empty(); })) << logged();
    settle();
    QApplication::processEvents();
    // One command, one document: the FN's last one (an FN put in its place starts again at 1).
    const auto sent = commands();
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [&](const std::string& c) { return c.rfind(row.held, 0) == 0; }),
              1);
    const int64_t fd = register_.state().fn.lastFd;
    EXPECT_EQ(linesWith(std::string("ККТ ") + kSerialA + ": "), 1u) << logged();
    EXPECT_TRUE(logHas(line) && logHas(", ФД " + std::to_string(fd))) << logged();
    EXPECT_EQ(linesWith("ККТ " + std::string(kSerialB) + ": "), 0u) << logged();

    // One box (or report), shown while the connection still waited.
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_FALSE(seen_[0].buttonEnabled);
    if (replaced) {
        EXPECT_EQ(seen_[0].title, "Успех");
        EXPECT_EQ(seen_[0].text.rfind(std::string("ККТ ") + kSerialA + " (уже не подключена):\n" + row.headline, 0), 0u)
            << seen_[0].text;
        // B's page holds nothing of A's document.
        EXPECT_NE(registrationTab().formSerial(), kSerialA);
        EXPECT_EQ(window_->context().currentDevice().serial, kSerialB);
    } else {
        EXPECT_EQ(seen_[0].title, row.shownHere);
        if (seen_[0].title == "Успех") {
            EXPECT_EQ(seen_[0].text.rfind(row.headline, 0), 0u) << seen_[0].text;
        }
        EXPECT_EQ(window_->context().currentDevice().serial, kSerialA);
    }
    EXPECT_TRUE(other_.commands().empty() || replaced);

    // The outcome shown, the connection is free again.
    EXPECT_TRUE(actionBtn()->isEnabled());
    EXPECT_TRUE(actionBtn()->toolTip().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Operations, FiscalRunTable,
    ::testing::Combine(::testing::ValuesIn(kRows),
                       ::testing::Values(Attempt::Disconnect, Attempt::ChooseAnother, Attempt::ConnectionReplaced)),
    [](const ::testing::TestParamInfo<std::tuple<FiscalRow, Attempt>>& param) {
        return std::string(std::get<0>(param.param).name) + "_" + attemptName(std::get<1>(param.param));
    });

// A document whose fate is unknown is told away from its register too: the
// line and the box say so, and nothing invites a second document.
TEST_F(FiscalRunTest, AnUnknownOutcomeIsToldAfterTheConnectionChanged) {
    ASSERT_FALSE(side().OpenShift("Тест"));
    connectTo(target());
    Gate gate;
    // The closing's answer is lost, and the FN cannot be read after it.
    loopback_.setTwist([&gate](const std::string& command, const auto& execute) {
        if (command.rfind("<Do SHIFT='CLOSE'", 0) == 0) gate.pass();
        return execute();
    });
    faults_.loseAnswers("<Do SHIFT='CLOSE'");
    printZBtn()->click();
    ASSERT_TRUE(waitFor([&] { return gate.reached(); }));
    register_.failCommands("<GET INFO='F'", 2);  // no FN status to settle it
    attempt(Attempt::ConnectionReplaced);
    gate.open();
    ASSERT_TRUE(waitFor([&] { return idle() && !seen_.empty(); })) << logged();
    const std::string line = std::string("ККТ ") + kSerialA + ": неизвестно, сделан ли документ: ";
    EXPECT_TRUE(logHas(line)) << logged();
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].text.rfind(std::string("ККТ ") + kSerialA + " (уже не подключена):\nНеизвестно, сделан ли документ: ",
                                  0),
              0u)
        << seen_[0].text;
    EXPECT_EQ(count("<Do SHIFT='CLOSE'/>"), 1u);
}

// Closing the window while an operation runs asks first; "No" keeps the
// window, its register and the operation, whose result then comes as usual.
TEST_F(FiscalRunTest, ClosingTheWindowMeanwhileAsksFirst) {
    ASSERT_FALSE(side().OpenShift("Тест"));
    connectTo(target());
    Gate gate;
    hold(gate, "<Do SHIFT='CLOSE'");
    printZBtn()->click();
    ASSERT_TRUE(waitFor([&] { return gate.reached(); }));
    dialogs_->answer(false);
    const size_t asked = dialogs_->shown().size();
    EXPECT_FALSE(window_->close());
    ASSERT_EQ(dialogs_->shown().size(), asked + 1);
    EXPECT_TRUE(dialogs_->last().question);
    EXPECT_EQ(dialogs_->last().text.rfind("Идёт закрытие смены (Z-отчёт) ККТ 0493001234 — дождитесь его завершения.\n\n"
                                          "Закрыть программу, не дождавшись результата?",
                                          0),
              0u)
        << dialogs_->last().text;
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(window_->context().currentDevice().serial, kSerialA);
    gate.open();
    ASSERT_TRUE(waitFor([&] { return idle() && logHas("ККТ 0493001234: смена №"); })) << logged();

    // Nothing runs: the window closes without a question.
    settle();
    EXPECT_TRUE(window_->close());
    EXPECT_EQ(dialogs_->shown().size(), asked + 2) << "the outcome's box only";
}

// Disconnecting returns at once even while a task waits for the register's
// answer: the disconnect itself waits off the window thread, and the next
// connect after it.
TEST_F(FiscalRunTest, DisconnectingDoesNotWaitForTheRegister) {
    connectTo(target());
    Gate gate;
    hold(gate, "<GET REG");
    byName<QPushButton>(registrationTab(), QString::fromUtf8("Считать из ККТ"))->click();
    ASSERT_TRUE(waitFor([&] { return gate.reached(); }));

    // Should the click wait for the register, the gate opens after a while
    // and the click is seen to have returned only then.
    std::atomic<bool> returned{false}, valveOpened{false};
    std::thread valve([&] {
        if (!testsupport::eventually([&] { return returned.load(); }, std::chrono::seconds(20))) {
            valveOpened = true;
            gate.open();
        }
    });
    actionBtn()->click();  // "Отключить"
    returned = true;
    valve.join();
    EXPECT_FALSE(valveOpened) << "the click waited for the register";
    EXPECT_FALSE(window_->context().currentDriver());
    EXPECT_EQ(caption(), "Подключить");

    // Connecting again waits for the link before it to close.
    type(target());
    actionBtn()->click();
    gate.open();
    ASSERT_TRUE(waitFor([&] { return idleConnected(); })) << logged();
}

}  // namespace
}  // namespace ts::gui
