// The registration page through the real driver against the simulated
// register on loopback: reading, the fiscal operations, their questions,
// dialogs and reports.
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QScrollArea>
#include <QClipboard>
#include <QTimer>

#include <sys/stat.h>

#include "app/fiscal/fiscal_operations.h"
#include "app/registration/reports.h"
#include "driver/rnm.h"
#include "driver/orvek_driver.h"
#include "gui/window/fonts.h"
#include "gui/registration/registration_tab.h"
#include "gui/registration/report_dialog.h"
#include "testsupport/sample_registration.h"
#include "testsupport/temp_dir.h"
#include "gui/tests/registration/registration_form.h"
#include "gui/tests/window_fixture.h"

namespace ts::gui {
namespace {

// Ten digits, so it passes the form's INN check (10 or 12 digits). It is also the INN that
// fiscalized registers are given.
const char* const kInn = "1234567890";

// Adds a second simulated register, other_, on its own loopback target. connectTo also waits until
// the page has read the connected register, so any typing comes after that reading and is not
// overwritten by it.
class RegistrationTabTest : public WindowTest {
protected:
    // other_ is started after the base set-up. It is stopped only after the window is torn down.
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_FALSE(other_.start());
    }
    void TearDown() override {
        WindowTest::TearDown();
        other_.stop();
    }

    // Differs from the default register only in its factory number and FN number, which the tests
    // expect to see on the page after switching to it.
    static sim::RegisterOptions otherRegister() {
        sim::RegisterOptions o;
        o.identity.serial = "0493007777";
        o.fnSerial = "9999078900007777";
        return o;
    }

    // Requires the connected caption first. Then it waits for the button to read "Подключить"
    // again and for the window to be idle.
    void disconnect() {
        ASSERT_EQ(caption(), "Отключить");
        actionBtn()->click();
        ASSERT_TRUE(waitFor([&] { return caption() == "Подключить" && idle(); }));
    }
    // Connected, and the page's own reading of the register landed (filled
    // the form or said in the log why not): typing comes after it.
    void connectTo(const std::string& to) {
        // The expected serial is taken from whichever simulator `to` names. The "not read" lines
        // already in the log are counted first, so that only a new failure ends the wait.
        const std::string serial = to == other_.target() ? other_.reg.state().identity.serial
                                                         : register_.state().identity.serial;
        const size_t unread = occurrences(kUnread);
        WindowTest::connectTo(to);
        // Ends when the page shows the register's serial, or when the log has one more "not read"
        // line than before. For example, 1 before and 2 now means this reading failed.
        ASSERT_TRUE(waitFor([&] { return idle() && (tab().formSerial() == serial || occurrences(kUnread) > unread); }))
            << logged();
    }
    // Counts every match, moving one character past each hit. Overlapping matches count, so "aa"
    // occurs twice in "aaa".
    size_t occurrences(const std::string& text) const {
        const std::string all = logged();
        size_t n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    }
    static constexpr const char* kUnread = "Регистрационные данные не считаны";
    // Holds every command of the window's register that starts with `prefix`
    // at `gate` until it opens; the hold ends with the returned guard.
    [[nodiscard]] std::shared_ptr<void> holdCommands(Gate& gate, const std::string& prefix) {
        loopback_.setTwist([&gate, prefix](const std::string& command, const auto& execute) {
            if (command.rfind(prefix, 0) == 0) gate.pass();
            return execute();
        });
        // A null shared_ptr with a deleter still calls the deleter on destruction. That deleter
        // removes the twist.
        return std::shared_ptr<void>(nullptr, [this](void*) { loopback_.setTwist({}); });
    }
    // Connected, and the form read from the register on its own.
    void connectAndRead(const std::string& to, const std::string& inn) {
        connectTo(to);
        ASSERT_TRUE(waitFor([&] { return idle() && tab().model().INN == inn; })) << logged();
    }

    // The first RegistrationTab found under the window.
    RegistrationTab& tab() const {
        auto* t = window_->findChild<RegistrationTab*>();
        EXPECT_NE(t, nullptr);
        return *t;
    }
    // Edits, buttons and check boxes are found by the name they read as. Labels are found by
    // object name.
    QLineEdit* edit(const char* name) const { return byName<QLineEdit>(tab(), QString::fromUtf8(name)); }
    QPushButton* button(const char* caption) const { return byName<QPushButton>(tab(), QString::fromUtf8(caption)); }
    QCheckBox* check(const char* caption) const { return byName<QCheckBox>(tab(), QString::fromUtf8(caption)); }
    QLabel* label(const char* name) const { return named<QLabel>(tab(), name); }
    void setText(const char* name, const std::string& text) { edit(name)->setText(QString::fromStdString(text)); }

    // The RNM is calculated for register_'s serial, so the filled form fits register_ and not
    // other_.
    void fillForm() { fillRegistrationForm(tab(), kInn, register_.state().identity.serial); }

    // Registers from the form; the report dialog's text, closed.
    std::string registerFromForm() {
        fillForm();
        std::string shown;
        whenDialog(QString::fromUtf8("Отчет о регистрации"), [&](QDialog& d) {
            shown = named<QPlainTextEdit>(d, "reportText")->toPlainText().toStdString();
            named<QPushButton>(d, "closeBtn")->click();
        });
        button("Регистрация")->click();
        EXPECT_TRUE(waitFor([&] { return !shown.empty() && idle(); })) << messages();
        return shown;
    }

    // All boxes shown, as "title: text" lines, for failure messages.
    std::string messages() const {
        std::string all;
        for (const auto& s : dialogs_->shown()) all += s.title + ": " + s.text + "\n";
        return all;
    }
    std::string lastMessage() const { return dialogs_->last().text; }
    // Fiscal documents of the four operations the register made: its
    // registrations and re-registrations, and the closing of its archive.
    int64_t fiscalDocuments() const {
        const sim::RegisterState st = register_.state();
        return st.registration.count + (st.fn.phase == sim::kPhaseClosed || st.fn.phase == sim::kPhaseArchived ? 1 : 0);
    }
    // How many of the recorded boxes were questions.
    size_t questions() const {
        const auto all = dialogs_->shown();
        return static_cast<size_t>(std::count_if(all.begin(), all.end(), [](const auto& d) { return d.question; }));
    }

    // A second register beside `register_`: another factory number and FN.
    testsupport::LoopbackRegister other_{otherRegister()};
};

// The form scrolls vertically only: every caption lies whole inside the
// page's width.
TEST_F(RegistrationTabTest, FormFitsTheWindowsWidth) {
    // At the program's own fonts, wider than the test platform's.
    const QFont saved = QApplication::font();
    applyApplicationFont(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    // Tab index 1 is made current before the form is measured.
    tabs()->setCurrentIndex(1);
    auto* scroll = named<QScrollArea>(tab(), "regScroll");
    // What does not fit, one line each; nothing once the layouts have
    // settled at the new font.
    const auto misfits = [&] {
        std::vector<std::string> out;
        const int width = scroll->viewport()->width();
        // A form whose minimum width exceeds the viewport would need a horizontal scroll bar.
        if (scroll->widget()->minimumSizeHint().width() > width) out.push_back("the form is wider than the page");
        for (QWidget* w : scroll->widget()->findChildren<QWidget*>()) {
            // Only visible captions, labels, edits and combo boxes are measured. Containers and
            // hidden widgets are skipped.
            if (w->isHidden() || !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) ||
                                   qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))) {
                continue;
            }
            // Positions are mapped into the form's coordinates, so a right edge can be compared
            // with the viewport's width.
            const QRect r(w->mapTo(scroll->widget(), QPoint(0, 0)), w->size());
            const std::string what = (w->property("text").toString() + " " + w->accessibleName()).toStdString();
            if (r.right() > width) out.push_back(what + ": beyond the right edge");
            auto* b = qobject_cast<QCheckBox*>(w);
            auto* p = qobject_cast<QPushButton*>(w);
            auto* l = qobject_cast<QLabel*>(w);
            auto* e = qobject_cast<QLineEdit*>(w);
            if (b != nullptr && b->width() < b->sizeHint().width()) out.push_back(what + ": box cut");
            // A push button exactly as wide as its text has no room for its frame, so that counts
            // as cut too.
            if (p != nullptr && p->width() <= p->fontMetrics().horizontalAdvance(p->text())) {
                out.push_back(what + ": caption cut");
            }
            // Word-wrapped labels are skipped, because they take more lines instead of more width.
            if (l != nullptr && !l->wordWrap() && l->width() < l->sizeHint().width()) out.push_back(what + ": label cut");
            // An edit shows a name or an address, not a few letters of it.
            if (e != nullptr && e->width() < 150) out.push_back(what + ": edit narrower than 150");
        }
        return out;
    };
    // The wait's result is ignored on purpose. The EXPECT that follows lists every remaining
    // misfit by name.
    waitFor([&] { return misfits().empty(); });
    EXPECT_EQ(misfits(), std::vector<std::string>{});
    QApplication::setFont(saved);
}

TEST_F(RegistrationTabTest, WithoutADeviceEveryDeviceButtonSaysSo) {
    // Each device button, pressed with nothing connected, adds exactly one "Ошибка" box and stays
    // enabled. No command reaches the register at the end.
    for (const char* caption : {"Считать из ККТ", "Регистрация", "Перерегистрация", "Замена ФН", "Закрытие ФН",
                                "Отправить в ОФД", "Обновить информацию о ФН", "Проверить связь с ОФД"}) {
        const size_t before = dialogs_->shown().size();
        button(caption)->click();
        ASSERT_EQ(dialogs_->shown().size(), before + 1) << caption;
        EXPECT_EQ(dialogs_->last().title, "Ошибка") << caption;
        EXPECT_EQ(dialogs_->last().text, "Нет подключения к ККТ") << caption;
        EXPECT_TRUE(button(caption)->isEnabled());
    }
    EXPECT_TRUE(commands().empty());
}

// The register is registered through the driver beside the window, so the page reads data it did
// not write itself.
TEST_F(RegistrationTabTest, ReadingFillsTheFormAndRefreshKeepsWhatIsTyped) {
    connectTo(target());
    driver::RegistrationRequest request = testsupport::sampleRegistration();
    request.RNM = driver::calculateRNM("1", kInn, register_.state().identity.serial);
    request.Inn = kInn;
    // Tax systems "1,4" must tick «УСН доход» and «ЕСХН» and leave «ОСН» clear.
    request.TaxSystems = "1,4";
    request.Marking = true;
    request.Encryption = true;
    request.OrgName = "ООО Лютик";
    request.Address = "Адрес";
    request.Place = "Место";
    // The register keeps the name with "&quot;" entities; the edit must show plain quotes.
    request.OfdName = "ОФД &quot;Я&quot;";
    ASSERT_TRUE(side().Register(request).ok());

    button("Считать из ККТ")->click();
    ASSERT_TRUE(waitFor([&] { return idle() && !tab().model().INN.empty(); }));
    EXPECT_EQ(edit("ИНН")->text().toStdString(), kInn);
    EXPECT_EQ(edit("Наименование")->text().toStdString(), "ООО Лютик");
    EXPECT_EQ(edit("Регистрационный номер ККТ (РНМ)")->text().toStdString(), request.RNM);
    EXPECT_EQ(edit("Наименование ОФД")->text().toStdString(), "ОФД \"Я\"");
    EXPECT_TRUE(check("УСН доход")->isChecked());
    EXPECT_TRUE(check("ЕСХН")->isChecked());
    EXPECT_FALSE(check("ОСН")->isChecked());
    EXPECT_TRUE(check("Маркированные товары")->isChecked());
    EXPECT_TRUE(check("Шифрование данных")->isChecked());
    EXPECT_FALSE(check("Ломбард")->isChecked());
    EXPECT_EQ(label("fnNumberLabel")->text().toStdString(), register_.state().fn.serial);
    EXPECT_FALSE(label("fnPhaseLabel")->text().isEmpty());
    EXPECT_FALSE(label("fnValidLabel")->text().isEmpty());

    // "↻" refreshes the FN fields and leaves unsubmitted typing alone.
    setText("Место расчетов", "typed");
    // The label is cleared first, so the wait below sees a value freshly written by the refresh.
    label("fnNumberLabel")->clear();
    button("Обновить информацию о ФН")->click();
    ASSERT_TRUE(waitFor([&] { return idle() && !label("fnNumberLabel")->text().isEmpty(); }));
    EXPECT_EQ(label("fnNumberLabel")->text().toStdString(), register_.state().fn.serial);
    EXPECT_EQ(edit("Место расчетов")->text().toStdString(), "typed");
    // The model keeps the value read from the register; the typed text lives only in the edit.
    EXPECT_EQ(tab().model().Place, "Место");  // nothing submitted on its own

    // One failed GET REG makes the reading fail with an error box. The typed text stays.
    register_.failCommands("<GET REG", 1);
    const size_t before = dialogs_->shown().size();
    button("Считать из ККТ")->click();
    ASSERT_TRUE(waitFor([&] { return dialogs_->shown().size() > before; }));
    EXPECT_EQ(dialogs_->last().title, "Ошибка");
    EXPECT_EQ(edit("Место расчетов")->text().toStdString(), "typed");
}

// Both refusals come from the form's own checks: no question is asked and the register stays
// unregistered.
TEST_F(RegistrationTabTest, FormChecksStopRegistrationBeforeTheDevice) {
    connectTo(target());
    fillForm();
    // 11 digits fails the INN check; the message below shows its wording.
    setText("ИНН", "12345678901");
    button("Регистрация")->click();
    EXPECT_EQ(lastMessage(), "ИНН должен состоять только из цифр и иметь длину 10 или 12 символов.");
    setText("ИНН", kInn);
    setText("Наименование", "   ");
    // Reasons are filled so that the blank name is the missing detail each of the three operations
    // reports.
    edit("Причины перерегистрации")->setText("3");
    // An FN replacement writes the same details and is checked the same way.
    for (const char* caption : {"Регистрация", "Перерегистрация", "Замена ФН"}) {
        button(caption)->click();
        EXPECT_EQ(lastMessage(), "Поле 'Наименование' обязательно для заполнения.") << caption;
    }
    settle();
    EXPECT_EQ(questions(), 0u);
    EXPECT_EQ(register_.state().registration.count, 0);
}

// The report shown must equal the text the builders make from data read back from the register.
TEST_F(RegistrationTabTest, RegistrationShowsTheBuildersReport) {
    connectTo(target());
    const std::string shown = registerFromForm();
    EXPECT_EQ(register_.state().registration.count, 1);
    EXPECT_EQ(register_.state().fn.phase, sim::kPhaseFiscal);

    // Read through the driver beside the window, after the registration made through the page.
    Result<driver::RegData> data = app::GetFullRegistrationData(side());
    ASSERT_TRUE(data.ok());
    EXPECT_EQ(shown, app::formatKeyValueText(app::buildRegistrationLines(data.value())));
    EXPECT_NE(shown.find("ОСН"), std::string::npos);
    EXPECT_NE(shown.find("Маркировка товаров"), std::string::npos);
}

TEST_F(RegistrationTabTest, ReregistrationTakesTheChosenReasons) {
    connectTo(target());
    registerFromForm();
    const size_t before = dialogs_->shown().size();

    // Unchanged from the form: no reasons, so the first refusal is about the missing reasons.
    button("Перерегистрация")->click();
    EXPECT_EQ(lastMessage(), "Не выбраны причины перерегистрации");

    // A text the dialog never writes, as a stale or hand-made one would be.
    edit("Причины перерегистрации")->setText("1,,2");
    button("Перерегистрация")->click();
    EXPECT_EQ(lastMessage(), "Некорректный формат причин");
    // Two refusals, two boxes, and no question in between.
    EXPECT_EQ(dialogs_->shown().size(), before + 2);

    // The dialog: cancel keeps the text, OK writes the checked codes in list order.
    whenDialog(QString::fromUtf8("Причины перерегистрации (ФНС)"), [](QDialog& d) {
        byName<QCheckBox>(d, QString::fromUtf8("3 - Изменение реквизитов пользователя"))->setChecked(true);
        byName<QPushButton>(d, QString::fromUtf8("Отмена"))->click();
    });
    button("Выбрать...")->click();
    EXPECT_EQ(edit("Причины перерегистрации")->text().toStdString(), "1,,2");
    // The dialog reads "4, 2" as codes 2 and 4 ticked and 1 not. After 3 is ticked, OK writes
    // "2,3,4".
    edit("Причины перерегистрации")->setText("4, 2");
    whenDialog(QString::fromUtf8("Причины перерегистрации (ФНС)"), [](QDialog& d) {
        auto* replaceFn = byName<QCheckBox>(d, QString::fromUtf8("1 - Замена ФН"));
        EXPECT_FALSE(replaceFn->isChecked());
        EXPECT_TRUE(byName<QCheckBox>(d, QString::fromUtf8("2 - Замена ОФД"))->isChecked());
        byName<QCheckBox>(d, QString::fromUtf8("3 - Изменение реквизитов пользователя"))->setChecked(true);
        byName<QPushButton>(d, QString::fromUtf8("OK"))->click();
    });
    button("Выбрать...")->click();
    EXPECT_EQ(edit("Причины перерегистрации")->text().toStdString(), "2,3,4");

    setText("Наименование", "ООО Лютик");
    std::string shown;
    whenDialog(QString::fromUtf8("Отчет о перерегистрации"), [&](QDialog& d) {
        shown = named<QPlainTextEdit>(d, "reportText")->toPlainText().toStdString();
        // Closing the report with reject still counts as shown.
        d.reject();
    });
    button("Перерегистрация")->click();
    ASSERT_TRUE(waitFor([&] { return !shown.empty() && idle(); })) << messages();
    EXPECT_EQ(register_.state().registration.count, 2);
    const driver::RegData data = side().GetRegistrationData().value();
    EXPECT_EQ(data.Base, "2,3,4");
    EXPECT_EQ(data.OrgName, "ООО Лютик");
    EXPECT_NE(shown.find("2,3,4"), std::string::npos) << shown;
}

// Answering No leaves the last FD and the registration count unchanged. Answering Yes adds a
// registration whose reason is "1".
TEST_F(RegistrationTabTest, FnReplacementAsksFirst) {
    connectTo(target());
    registerFromForm();
    const int64_t lastFd = register_.state().fn.lastFd;

    dialogs_->answer(false);
    const size_t asked = questions();
    button("Замена ФН")->click();
    ASSERT_TRUE(waitFor([&] { return idle() && questions() > asked; })) << messages();
    ASSERT_TRUE(dialogs_->last().question);
    EXPECT_EQ(dialogs_->last().title, "Подтверждение");
    // What will be written, and to which register, as the register answers.
    const std::string question = lastMessage();
    // The question is built from what the register answered: its serial, the INN and the
    // organisation name.
    EXPECT_NE(question.find(register_.state().identity.serial), std::string::npos) << question;
    EXPECT_NE(question.find(kInn), std::string::npos) << question;
    EXPECT_NE(question.find("ООО \"Ромашка\""), std::string::npos) << question;
    // The registration report has not reached the OFD yet: it must before the FN goes.
    EXPECT_NE(question.find("Документы старого ФН должны быть переданы в ОФД до его замены."), std::string::npos)
        << question;
    EXPECT_EQ(register_.state().fn.lastFd, lastFd);
    EXPECT_EQ(register_.state().registration.count, 1);

    dialogs_->answer(true);
    button("Замена ФН")->click();
    ASSERT_TRUE(waitFor([&] { return idle() && dialogs_->last().title == "Успех"; })) << messages();
    const driver::RegData data = side().GetRegistrationData().value();
    EXPECT_EQ(lastMessage(), "ФН заменен!\nФД: " + data.FdNumber + "\nФП: " + data.FpNumber);
    EXPECT_EQ(register_.state().registration.count, 2);
    EXPECT_EQ(data.Base, "1");
}

// The unsent count in the question includes the registration report and the two added documents,
// three in all here.
TEST_F(RegistrationTabTest, ClosingTheArchiveAsksWithWhatIsUnsent) {
    connectTo(target());
    registerFromForm();
    register_.addUnsentDocuments(2);
    const size_t unsent = register_.state().unsent.size();

    dialogs_->answer(false);
    const size_t asked = questions();
    button("Закрытие ФН")->click();
    ASSERT_TRUE(waitFor([&] { return idle() && questions() > asked; }));
    const std::string question = lastMessage();
    EXPECT_EQ(question.rfind("Вы действительно хотите закрыть фискальный архив?\nЭто необратимая операция!\n\n", 0),
              0u)
        << question;
    EXPECT_NE(question.find("Не отправлено в ОФД документов: " + std::to_string(unsent)), std::string::npos)
        << question;
    // The question for this irreversible operation carries the warning icon. Answering No leaves
    // the FN in the fiscal phase.
    EXPECT_EQ(dialogs_->last().icon, DialogIcon::Warning);
    EXPECT_EQ(register_.state().fn.phase, sim::kPhaseFiscal);

    dialogs_->answer(true);
    std::string shown;
    whenDialog(QString::fromUtf8("Отчет о закрытии фискального архива"), [&](QDialog& d) {
        shown = named<QPlainTextEdit>(d, "reportText")->toPlainText().toStdString();
        named<QPushButton>(d, "closeBtn")->click();
    });
    button("Закрытие ФН")->click();
    ASSERT_TRUE(waitFor([&] { return !shown.empty() && idle(); })) << messages();
    EXPECT_NE(register_.state().fn.phase, sim::kPhaseFiscal);
    EXPECT_EQ(shown.rfind("Дата и время закрытия: ", 0), 0u) << shown;
}

// A register connected fresh and never registered has nothing waiting, so an information box is
// shown instead of a send.
TEST_F(RegistrationTabTest, SendToOfdSaysWhenNothingIsUnsent) {
    connectTo(target());
    button("Отправить в ОФД")->click();
    ASSERT_TRUE(waitFor([&] { return idle() && !dialogs_->shown().empty(); }));
    EXPECT_EQ(dialogs_->last().title, "Информация");
    EXPECT_EQ(lastMessage(), "Нет неотправленных документов: отправлять нечего.");
}

// A short INN is refused before the dialog opens. With a valid INN, the dialog's serial field is
// filled from the connected register, and generating writes the RNM into the form.
TEST_F(RegistrationTabTest, RnmDialogTakesTheDevicesNumber) {
    connectTo(target());
    setText("ИНН", "123");
    button("Вычислить (CRC)")->click();
    EXPECT_EQ(lastMessage(), "Для расчета РНМ заполните корректный ИНН пользователя (10 или 12 цифр).");

    setText("ИНН", kInn);
    std::string serialShown;
    whenDialog(QString::fromUtf8("Генерация РНМ (CRC16)"), [&](QDialog& d) {
        serialShown = byName<QLineEdit>(d, QString::fromUtf8("Заводской номер ККТ (20 знаков)"))->text().toStdString();
        byName<QPushButton>(d, QString::fromUtf8("Сгенерировать"))->click();
    });
    button("Вычислить (CRC)")->click();
    const std::string serial = register_.state().identity.serial;
    const std::string rnm = driver::calculateRNM("1", kInn, serial);
    ASSERT_TRUE(waitFor([&] { return edit("Регистрационный номер ККТ (РНМ)")->text().toStdString() == rnm; }));
    EXPECT_EQ(serialShown, serial);
}

// A number that cannot be made is said and leaves the dialog open, the
// typed fields kept; "Сгенерировать" then makes it from the corrected ones.
TEST_F(RegistrationTabTest, RnmDialogStaysOpenForACorrection) {
    setText("ИНН", kInn);
    const std::string serial = register_.state().identity.serial;
    bool openAfterFailure = false;
    std::string failure;
    whenDialog(QString::fromUtf8("Генерация РНМ (CRC16)"), [&](QDialog& d) {
        auto* serialEdit = byName<QLineEdit>(d, QString::fromUtf8("Заводской номер ККТ (20 знаков)"));
        byName<QPushButton>(d, QString::fromUtf8("Сгенерировать"))->click();
        failure = lastMessage();
        // Still visible and not accepted means the failure kept the dialog open.
        openAfterFailure = d.isVisible() && d.result() != QDialog::Accepted;
        serialEdit->setText(QString::fromStdString(serial));
        byName<QPushButton>(d, QString::fromUtf8("Сгенерировать"))->click();
    });
    // No register: the serial starts empty.
    button("Вычислить (CRC)")->click();
    ASSERT_TRUE(waitFor([&] {
        return edit("Регистрационный номер ККТ (РНМ)")->text().toStdString() == driver::calculateRNM("1", kInn, serial);
    }));
    EXPECT_EQ(failure, "Введите заводской номер");
    EXPECT_TRUE(openAfterFailure);
}

// Register A read into the form, then register B connected: the form is
// cleared on each change and then shows B, never A.
TEST_F(RegistrationTabTest, TheFormFollowsTheConnectedRegister) {
    // A and B are fiscalized with different INNs, so the INN shows which register the form belongs
    // to.
    ASSERT_FALSE(register_.fiscalize("7701234567"));
    ASSERT_FALSE(other_.reg.fiscalize("500100732259"));
    connectAndRead(target(), "7701234567");
    EXPECT_EQ(tab().formSerial(), register_.state().identity.serial);
    EXPECT_EQ(label("fnNumberLabel")->text().toStdString(), register_.state().fn.serial);
    // Typed reasons must also be cleared by the disconnect.
    edit("Причины перерегистрации")->setText("3");

    disconnect();
    // The model is compared with a default-constructed one: every field is empty.
    EXPECT_EQ(tab().model(), app::RegViewModel{});
    EXPECT_TRUE(tab().formSerial().empty());
    for (const char* name : {"ИНН", "Наименование", "Регистрационный номер ККТ (РНМ)", "Причины перерегистрации"}) {
        EXPECT_TRUE(edit(name)->text().isEmpty()) << name;
    }
    EXPECT_TRUE(label("fnNumberLabel")->text().isEmpty());

    // B's reading must fill everything, with nothing left over from A.
    connectAndRead(other_.target(), "500100732259");
    EXPECT_EQ(tab().formSerial(), "0493007777");
    EXPECT_EQ(edit("ИНН")->text().toStdString(), "500100732259");
    EXPECT_EQ(edit("Регистрационный номер ККТ (РНМ)")->text().toStdString(), driver::calculateRNM("0000000001", "500100732259", "0493007777"));
    EXPECT_EQ(label("fnNumberLabel")->text().toStdString(), "9999078900007777");
    EXPECT_TRUE(edit("Причины перерегистрации")->text().isEmpty());
}

// A reading that answers after its register was replaced by another one
// fills nothing.
TEST_F(RegistrationTabTest, AReadingOfARegisterNoLongerConnectedIsDropped) {
    ASSERT_FALSE(register_.fiscalize("7701234567"));
    connectTo(target());
    ASSERT_TRUE(waitFor([&] { return idle() && !tab().model().INN.empty(); }));
    Gate gate;
    const auto held = holdCommands(gate, "<GET REG");
    button("Считать из ККТ")->click();
    ASSERT_TRUE(waitFor([&] { return gate.reached(); }));

    // Another register becomes the connected one while the first answers.
    auto b = std::make_shared<driver::OrvekDriver>(other_.config());
    ASSERT_FALSE(b->Connect());
    window_->context().setCurrentDriver(b, "0493007777");
    // B's own reading (B is not registered: nothing but its serial) lands first.
    ASSERT_TRUE(waitFor([&] { return tab().formSerial() == "0493007777"; }));
    EXPECT_EQ(tab().model().INN, "");
    // Only now does A's held answer arrive. It must change nothing and show no box.
    gate.open();
    settle();
    QApplication::processEvents();
    EXPECT_EQ(tab().model().INN, "");
    EXPECT_EQ(tab().formSerial(), "0493007777");  // B's own (empty) reading
    EXPECT_TRUE(edit("ИНН")->text().isEmpty());
    EXPECT_TRUE(dialogs_->shown().empty()) << messages();
    // Clears the current driver.
    window_->context().setCurrentDriver(nullptr);
}

// The question of an operation is asked of the register that answered its
// pre-flight; when the connection changed meanwhile there is no question and
// no document anywhere.
TEST_F(RegistrationTabTest, NoQuestionWhenTheRegisterChangedBeforeIt) {
    ASSERT_FALSE(register_.fiscalize("7701234567"));
    ASSERT_FALSE(other_.reg.fiscalize("500100732259"));
    connectAndRead(target(), "7701234567");
    edit("Причины перерегистрации")->setText("3");
    Gate gate;
    const auto held = holdCommands(gate, "<GET VER");
    const int64_t fdA = register_.state().fn.lastFd, fdB = other_.reg.state().fn.lastFd;
    button("Перерегистрация")->click();
    ASSERT_TRUE(waitFor([&] { return gate.reached(); }));
    auto b = std::make_shared<driver::OrvekDriver>(other_.config());
    ASSERT_FALSE(b->Connect());
    window_->context().setCurrentDriver(b, "0493007777");
    gate.open();
    // The wait ends on B's own reading landing.
    ASSERT_TRUE(waitFor([&] { return idle() && tab().model().INN == "500100732259"; }));
    EXPECT_EQ(questions(), 0u) << messages();
    EXPECT_EQ(register_.state().fn.lastFd, fdA);
    EXPECT_EQ(other_.reg.state().fn.lastFd, fdB);
    window_->context().setCurrentDriver(nullptr);
}

// A document made on a register that is no longer connected when the
// outcome comes back: the log panel names the register and the document, the
// box says it too, and the page of no register is left as it is.
TEST_F(RegistrationTabTest, ADocumentOfARegisterNoLongerConnectedIsStillTold) {
    connectTo(target());
    settle();
    fillForm();
    Gate gate;
    const auto held = holdCommands(gate, "<PRINT");
    button("Регистрация")->click();
    ASSERT_TRUE(waitFor([&] { return gate.reached(); }));
    window_->context().setCurrentDriver(nullptr);
    gate.open();
    settle();
    const driver::RegData data = side().GetRegistrationData().value();
    // The log line names the register by its factory number, along with the document's FD and FP.
    const std::string line = "ККТ 0493001234: регистрация выполнена, ФД " + data.FdNumber + ", ФП " + data.FpNumber;
    ASSERT_TRUE(waitFor([&] { return logHas(line); })) << logged();
    EXPECT_EQ(dialogs_->last().title, "Успех") << messages();
    EXPECT_EQ(lastMessage(), "ККТ 0493001234 (уже не подключена):\nРегистрация выполнена.\nФД: " + data.FdNumber +
                                 "\nФП: " + data.FpNumber);
    // The page stays without a register.
    EXPECT_TRUE(tab().formSerial().empty()) << "the page was not painted with it";
    EXPECT_EQ(register_.state().registration.count, 1);
}

// Re-registration and FN replacement write over what the register holds:
// from a form read from it, never from one only typed.
TEST_F(RegistrationTabTest, ReregistrationNeedsTheFormReadFromTheRegister) {
    connectTo(target());
    settle();
    registerFromForm();  // a fresh register from a typed form
    EXPECT_EQ(register_.state().registration.count, 1);
    EXPECT_EQ(tab().formSerial(), register_.state().identity.serial);

    // Reconnected: the form was cleared and read again; typed anew over a
    // failed reading it belongs to no register.
    disconnect();
    // The single failed GET REG happens during the reconnect's own reading, so the form belongs to
    // no register.
    register_.failCommands("<GET REG", 1);
    connectTo(target());
    settle();
    EXPECT_TRUE(tab().formSerial().empty());
    fillForm();
    edit("Причины перерегистрации")->setText("3");
    // Both operations refuse with a box pointing to «Считать из ККТ», before any question.
    for (const char* caption : {"Перерегистрация", "Замена ФН"}) {
        const size_t before = dialogs_->shown().size();
        button(caption)->click();
        ASSERT_TRUE(waitFor([&] { return idle() && dialogs_->shown().size() > before; })) << caption;
        EXPECT_EQ(dialogs_->last().title, "Ошибка") << caption;
        EXPECT_NE(lastMessage().find("«Считать из ККТ»"), std::string::npos) << lastMessage();
        // The one question counted is the registration's from registerFromForm.
        EXPECT_EQ(questions(), 1u) << caption;  // registration's only
    }
    EXPECT_EQ(register_.state().registration.count, 1);
}

// A double click on a fiscal button makes one document: the second click is
// refused while the first operation runs, with a line in the log.
TEST_F(RegistrationTabTest, ADoubleClickMakesOneDocument) {
    connectTo(target());
    settle();
    fillForm();
    struct Step {
        const char* button;
        int64_t registrations;  // registrations and re-registrations after it
    } const steps[] = {{"Регистрация", 1}, {"Перерегистрация", 2}, {"Замена ФН", 3}, {"Закрытие ФН", 3}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.button);
        // Only re-registration needs reasons; later steps keep the same text.
        if (std::string(step.button) == "Перерегистрация") edit("Причины перерегистрации")->setText("3");
        const int64_t made = fiscalDocuments();
        const size_t asked = questions();
        // Any report that opens is closed at once.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
        });
        closer.start(10);
        button(step.button)->click();
        button(step.button)->click();
        // After the wait, pending events are drained, so a late second operation would have shown
        // up in the counts below.
        ASSERT_TRUE(waitFor([&] { return idle() && fiscalDocuments() > made; })) << messages();
        settle();
        QApplication::processEvents();
        EXPECT_EQ(fiscalDocuments(), made + 1);
        EXPECT_EQ(register_.state().registration.count, step.registrations);
        EXPECT_EQ(questions(), asked + 1) << messages();
        // The refused second click leaves this line in the log.
        EXPECT_TRUE(logHas("«" + std::string(step.button) + "» не начата")) << logged();
    }
    EXPECT_NE(register_.state().fn.phase, sim::kPhaseFiscal);
}

// What the window shows when a step of an operation fails: before the
// document the operation's error, after it the document's number and sign.
struct OutcomeRow {
    const char* name;
    const char* button;
    bool registered;       // the register is registered (and the form read) first
    const char* failing;   // the command the register refuses
    const char* shown;     // the title of the box or report the engineer sees
    bool documentMade;
    bool warned;           // an "Успех" box names the failed step as a warning
};

// Runs each row of kOutcomeRows on a fresh window.
class RegistrationOutcomeTest : public RegistrationTabTest, public ::testing::WithParamInterface<OutcomeRow> {};

TEST_P(RegistrationOutcomeTest, ShowsWhatHappened) {
    const OutcomeRow& row = GetParam();
    if (row.registered) {
        ASSERT_FALSE(register_.fiscalize(kInn));
    }
    connectTo(target());
    settle();
    if (!row.registered) fillForm();
    // Reasons are typed for every row; only re-registration uses them.
    edit("Причины перерегистрации")->setText("3");
    const int64_t before = fiscalDocuments();
    register_.failCommands(row.failing, 1);
    std::string report;
    // Titles beginning with "Отчет" are report dialogs, read and rejected here. Any other title is
    // a message box.
    if (std::string(row.shown).rfind("Отчет", 0) == 0) {
        whenDialog(QString::fromUtf8(row.shown), [&](QDialog& d) {
            report = named<QPlainTextEdit>(d, "reportText")->toPlainText().toStdString();
            d.reject();
        });
    }
    button(row.button)->click();
    // Done when a report was read, or when the last box is not a question. A question may come
    // first, before the operation runs.
    ASSERT_TRUE(waitFor([&] {
        return idle() && (!report.empty() || (!dialogs_->last().question && !dialogs_->shown().empty()));
    })) << messages();
    settle();
    EXPECT_EQ(fiscalDocuments(), row.documentMade ? before + 1 : before);
    const int64_t made = register_.state().fn.lastFd;
    // Either the report text, or the last box as "title\nmessage".
    const std::string shown = report.empty() ? dialogs_->last().title + "\n" + lastMessage() : report;
    if (report.empty()) {
        EXPECT_EQ(dialogs_->last().title, row.shown) << messages();
    }
    // Once a document exists, nothing shown may begin with "Ошибка", and the shown text must carry
    // the new FD number.
    if (row.documentMade) {
        EXPECT_NE(shown.rfind("Ошибка", 0), 0u) << shown;
        EXPECT_NE(shown.find(std::to_string(made)), std::string::npos) << shown;
    }
    const auto all = dialogs_->shown();
    // A warning counts only in an "Успех" box that lists the made FD on a line of its own and
    // contains "Предупреждение: ".
    const bool warned = std::any_of(all.begin(), all.end(), [&](const auto& d) {
        return d.title == "Успех" && d.text.find("\nФД: " + std::to_string(made) + "\n") != std::string::npos &&
               d.text.find("Предупреждение: ") != std::string::npos;
    });
    EXPECT_EQ(warned, row.warned) << messages();
    for (const auto& d : all) EXPECT_FALSE(row.documentMade && d.title.rfind("Ошибка", 0) == 0) << messages();
}

// For example, "RegistrationNotPrinted" refuses PRINT after the document is made. The report still
// opens, one document is counted, and a warning is expected. Refused REG or MAKE rows make no
// document.
const OutcomeRow kOutcomeRows[] = {
    {"RegistrationRefused", "Регистрация", false, "<REG", "Ошибка регистрации", false, false},
    {"RegistrationReportUnreadable", "Регистрация", false, "<GET REG", "Успех", true, true},
    {"RegistrationNotPrinted", "Регистрация", false, "<PRINT", "Отчет о регистрации", true, true},
    {"RegistrationTypeUnread", "Регистрация", false, "<GET DOC='0'", "Отчет о регистрации", true, true},
    {"ReregistrationRefused", "Перерегистрация", true, "<REG", "Ошибка перерегистрации", false, false},
    {"ReregistrationReportUnreadable", "Перерегистрация", true, "<GET REG", "Успех", true, true},
    {"ReplacementRefused", "Замена ФН", true, "<REG", "Ошибка замены ФН", false, false},
    {"ReplacementMade", "Замена ФН", true, "<PRINT", "Успех", true, false},
    {"ClosingRefused", "Закрытие ФН", true, "<MAKE", "Ошибка", false, false},
    {"ClosingNotPrinted", "Закрытие ФН", true, "<PRINT", "Отчет о закрытии фискального архива", true, true},
    {"ClosingReportUnreadable", "Закрытие ФН", true, "<GET REG", "Успех", true, true},
};
// Each case is named after its row's name.
INSTANTIATE_TEST_SUITE_P(Rows, RegistrationOutcomeTest, ::testing::ValuesIn(kOutcomeRows),
                         [](const auto& row) { return std::string(row.param.name); });

// The report dialog's save, to a real file and to a path that cannot be written.
TEST(ReportDialog, SavesTheTextAndSaysWhenItCannot) {
    // No window is created; the recording dialogs answer the save prompt with the path set by
    // saveTo.
    RecordingDialogs dialogs;
    app::ReportFnCloseData close;
    close.RNM = "0000000001047981";
    close.DateTime = "15.03.2026 09:05";
    close.FD = 7;
    const app::ReportMeta meta{app::kReportCloseFn, "Отчет о закрытии фискального архива", close, ""};
    const std::string text = app::buildFormattedReportText(meta).value();

    const testsupport::TempDir dir;
    // A longer old text is written first. The file then equals the report only if the save
    // truncated it.
    const std::string path =
        dir.write("report.txt", "an older and longer text that must not remain at the end of the file");
    dialogs.saveTo(path);
    whenDialog(QString::fromStdString(meta.Title), [](QDialog& d) {
        named<QPushButton>(d, "saveBtn")->click();
        named<QPushButton>(d, "copyBtn")->click();
        named<QPushButton>(d, "closeBtn")->click();
    });
    RunReportModal(nullptr, dialogs, meta);
    ASSERT_EQ(dialogs.shown().size(), 3u);
    EXPECT_EQ(dialogs.shown()[0].title, "Сохранить отчет");
    // The save prompt's text is the filter, a newline, and the suggested path: the report folder,
    // then the RNM and "_close_fn_".
    EXPECT_EQ(dialogs.shown()[0].text.rfind("Text Files (*.txt)|*.txt|All Files (*.*)|*.*\n" +
                                                app::reportInitialFolder() + "/0000000001047981_close_fn_",
                                            0),
              0u)
        << dialogs.shown()[0].text;
    // The file already existed, so a confirmation is asked before it is replaced.
    EXPECT_EQ(dialogs.shown()[1].title, "Подтверждение");  // the file was there: replaced on Yes
    EXPECT_EQ(dialogs.shown()[2].title, "Успех");
    EXPECT_EQ(dialogs.shown()[2].text, "Файл успешно сохранен.");
    EXPECT_EQ(testsupport::fileText(path), text);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), text);

    // A path in a missing folder. The boxes so far were three; the save prompt adds the fourth and
    // the failure the fifth.
    dialogs.saveTo(dir.file("missing/report.txt"));
    whenDialog(QString::fromStdString(meta.Title), [](QDialog& d) {
        named<QPushButton>(d, "saveBtn")->click();
        d.reject();
    });
    RunReportModal(nullptr, dialogs, meta);
    ASSERT_EQ(dialogs.shown().size(), 5u);
    EXPECT_EQ(dialogs.shown()[4].title, "Ошибка");
    EXPECT_EQ(dialogs.shown()[4].text.rfind("Не удалось сохранить файл:\n", 0), 0u);
    EXPECT_GT(dialogs.shown()[4].text.size(), std::string("Не удалось сохранить файл:\n").size());

    // A cancelled save says nothing; a report that cannot be built opens no dialog.
    dialogs.saveTo(std::nullopt);
    whenDialog(QString::fromStdString(meta.Title), [](QDialog& d) {
        named<QPushButton>(d, "saveBtn")->click();
        d.reject();
    });
    RunReportModal(nullptr, dialogs, meta);
    EXPECT_EQ(dialogs.shown().size(), 6u);
    RunReportModal(nullptr, dialogs, app::ReportMeta{"other", "t", close, ""});
    ASSERT_EQ(dialogs.shown().size(), 7u);
    EXPECT_EQ(dialogs.shown()[6].text, "неизвестный вид отчёта: other");
}

}  // namespace
}  // namespace ts::gui
