// The service page through the real driver against the simulated register on
// loopback: reading, edits and their review, writing with its summary and
// the restart after a network change, the cliche editor, the clocks and the
// service operations.
#include <QAbstractItemModel>
#include <QAccessible>
#include <QEvent>
#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableView>

#include <set>
#include <thread>

#include "app/service/service_clock.h"
#include "app/service/service_operations.h"
#include "driver/orvek_driver.h"
#include "gui/service/diff_dialog.h"
#include "gui/window/fonts.h"
#include "gui/service/service_models.h"
#include "testsupport/loopback_config.h"
#include "gui/tests/service/service_window_test.h"

namespace ts::gui {
namespace {

using namespace std::chrono_literals;
using app::ServiceLabel;

const QColor kGreen(0, 128, 0);
const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);

QColor textColour(const QWidget* w) { return w->palette().color(QPalette::WindowText); }

// The accessible name a screen reader gets.
std::string accessibleName(QWidget* w) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    return face != nullptr ? face->text(QAccessible::Name).toStdString() : std::string();
}

class ServiceTabTest : public ServiceWindowTest {
protected:
    void open() { tabs()->setCurrentIndex(2); }

    QLabel* label(ServiceLabel l) const { return c().labels.at(l); }
    template <class T>
    T* control(ServiceLabel l) const {
        auto* w = qobject_cast<T*>(label(l)->buddy());
        EXPECT_NE(w, nullptr) << label(l)->text().toStdString();
        return w;
    }
    bool bold(ServiceLabel l) const { return label(l)->font().bold(); }
    void choose(ServiceLabel l, const char* code) const {
        auto* combo = control<QComboBox>(l);
        combo->setCurrentIndex(combo->findData(QString::fromUtf8(code)));
    }
    std::string action() const { return c().serviceActionButton->text().toStdString(); }
    std::string comboText(ServiceLabel l) const { return control<QComboBox>(l)->currentText().toStdString(); }

    bool idle() const { return window_->context().pendingTasks() == 0 && !tab().state().serviceLoading; }
    void settle() { ASSERT_TRUE(waitFor([&] { return idle(); })) << logged(); }

    // "Считать" with the device connected; returns once the form is filled.
    void read() {
        ASSERT_TRUE(waitFor([&] { return idle(); }));  // the first read of the page, maybe under way
        ASSERT_EQ(action(), "Считать");
        c().serviceActionButton->click();
        ASSERT_TRUE(waitFor([&] { return idle() && tab().state().initialSettings != nullptr; })) << logged();
        ASSERT_TRUE(c().serviceActionButton->isEnabled());
    }
    void connectAndRead(const std::string& to) {
        connectTo(to);
        open();
        read();
    }

    std::vector<std::string> pendingIds() const {
        std::vector<std::string> ids;
        for (const auto& change : tab().state().pendingChanges) ids.push_back(change.ID);
        return ids;
    }

    // The commands that change the register, in order (the monitor's polls left out).
    std::vector<std::string> writesSince(size_t first) const {
        std::vector<std::string> writes;
        const auto all = commands();
        for (size_t k = first; k < all.size(); ++k) {
            const std::string& cmd = all[k];
            if (cmd.rfind("<SET POWER", 0) == 0) continue;
            if (cmd.rfind("<SET", 0) == 0 || cmd.rfind("<OPTION b", 0) == 0 || cmd.rfind("<DEVICE", 0) == 0 ||
                cmd.rfind("<MAKE", 0) == 0 || cmd.rfind("<FEED", 0) == 0 || cmd.rfind("<CUT", 0) == 0 ||
                cmd.rfind("<PRINT", 0) == 0) {
                writes.push_back(cmd);
            }
        }
        return writes;
    }

    // Presses the action button with changes pending; `inDialog` answers the review.
    void review(std::function<void(QDialog&, DiffModel&)> inDialog) {
        whenDialog(QString::fromUtf8(kDiffDialogTitle), [inDialog](QDialog& d) {
            auto* table = named<QTableView>(d, "diffTable");
            inDialog(d, *qobject_cast<DiffModel*>(table->model()));
        });
        c().serviceActionButton->click();
    }
    static void press(QDialog& d, const char* caption) {
        for (auto* b : d.findChildren<QPushButton*>()) {
            if (b->text() == QString::fromUtf8(caption)) return b->click();
        }
        ADD_FAILURE() << "no button " << caption;
    }
    // The write, watched: every caption the action button takes until it
    // ends. Each change of the page comes in an event of its own, so the
    // caption is noted before every event is delivered.
    std::vector<std::string> captionsUntilIdle() {
        class Watch : public QObject {
        public:
            Watch(QPushButton* b, std::vector<std::string>& seen) : button_(b), seen_(seen) {}
            bool eventFilter(QObject* watched, QEvent* event) override {
                const std::string now = button_->text().toStdString();
                if (seen_.back() != now) seen_.push_back(now);
                return QObject::eventFilter(watched, event);
            }

        private:
            QPushButton* button_;
            std::vector<std::string>& seen_;
        };
        std::vector<std::string> seen{action()};
        Watch watch(c().serviceActionButton, seen);
        QCoreApplication::instance()->installEventFilter(&watch);
        EXPECT_TRUE(waitFor([&] { return idle(); }));
        QCoreApplication::instance()->removeEventFilter(&watch);
        if (seen.back() != action()) seen.push_back(action());
        return seen;
    }

    std::vector<RecordingDialogs::Shown> since(size_t first) const {
        const auto all = dialogs_->shown();
        return {all.begin() + static_cast<long>(std::min(first, all.size())), all.end()};
    }

    // Another client of a register, to see what it holds.
    static std::unique_ptr<driver::OrvekDriver> sideDriver(int port) {
        auto d = std::make_unique<driver::OrvekDriver>(testsupport::loopbackConfig(port, 3000));
        EXPECT_FALSE(d->Connect());
        return d;
    }
    driver::OrvekDriver& side() {
        if (!side_) side_ = sideDriver(server_.port());
        return *side_;
    }

    std::unique_ptr<driver::OrvekDriver> side_;
};

// At the program's fonts the page scrolls vertically only, and every caption
// and value is whole: labels, buttons, check boxes, each combo as wide as its
// longest item, each number edit as wide as its value.
TEST_F(ServiceTabTest, PageFitsTheWindowsWidthAndReadsLikeTheWindow) {
    const QFont saved = QApplication::font();
    applyApplicationFont(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    open();
    connectTo(target());
    read();
    for (int page : {0, 1}) {
        c().settingsTabs->setCurrentIndex(page);
        c().clicheEditorGroup->setEnabled(true);
        waitFor([] { return false; }, 1s);  // the layouts settle at the new font
        auto* scroll = named<QScrollArea>(tab(), "serviceScroll");
        const int width = scroll->viewport()->width();
        EXPECT_LE(scroll->widget()->minimumSizeHint().width(), width);
        for (QWidget* w : scroll->widget()->findChildren<QWidget*>()) {
            if (!w->isVisible()) continue;
            const QRect r(w->mapTo(scroll->widget(), QPoint(0, 0)), w->size());
            const std::string what = (w->property("text").toString() + " " + w->accessibleName()).toStdString();
            if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w)) {
                EXPECT_LE(r.right(), width) << what;
            }
            if (qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QComboBox*>(w)) {
                EXPECT_GE(w->width(), w->sizeHint().width()) << what;
            } else if (auto* p = qobject_cast<QPushButton*>(w)) {
                EXPECT_GT(p->width(), p->fontMetrics().horizontalAdvance(p->text())) << what;
            } else if (auto* n = qobject_cast<QSpinBox*>(w)) {
                EXPECT_GT(n->width(), n->fontMetrics().horizontalAdvance(n->text()) + 6) << what;
            }
        }
        // Every control has a name that begins with a word, as the user reads it.
        for (QWidget* w : scroll->widget()->findChildren<QWidget*>()) {
            if (!(qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) ||
                  qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractItemView*>(w)) ||
                qobject_cast<QTabBar*>(w->parentWidget()) || w->inherits("QComboBoxListView") ||
                w->objectName() == "qt_spinbox_lineedit" || w->isHidden()) {
                continue;
            }
            const QString name = QString::fromStdString(accessibleName(w));
            EXPECT_TRUE(!name.isEmpty() && name.at(0).isLetterOrNumber())
                << w->metaObject()->className() << ": '" << name.toStdString() << "'";
        }
    }
    QApplication::setFont(saved);
}

TEST_F(ServiceTabTest, WithoutADeviceThePageShowsItsStartAndSendsNothing) {
    open();
    EXPECT_EQ(c().kktTimeLabel->text().toStdString(), "Нет подключения");
    EXPECT_TRUE(settings::parseDisplayTime(c().targetTimeEdit->text().toStdString()));
    EXPECT_TRUE(c().autoSyncCheck->isChecked());
    EXPECT_FALSE(c().targetTimeEdit->isReadOnly());
    c().autoSyncCheck->setChecked(false);
    EXPECT_FALSE(c().targetTimeEdit->isReadOnly());
    c().autoSyncCheck->setChecked(true);
    EXPECT_TRUE(c().targetTimeEdit->isReadOnly());
    EXPECT_EQ(action(), "Считать");
    EXPECT_FALSE(c().clicheEditorGroup->isEnabled());
    EXPECT_EQ(comboText(ServiceLabel::OfdClient), "Внешний");
    EXPECT_EQ(comboText(ServiceLabel::Timezone), "UTC+3 (Мск)");
    EXPECT_EQ(comboItems(control<QComboBox>(ServiceLabel::BaseTax)), std::vector<std::string>{"Не выбрано"});
    EXPECT_EQ(comboItems(control<QComboBox>(ServiceLabel::PrintBaud)),
              (std::vector<std::string>{"9600", "19200", "38400", "57600", "115200"}));
    EXPECT_EQ(label(ServiceLabel::DrawerTrig)->toolTip().toStdString(),
              "Условие автоматического открытия денежного ящика");
    EXPECT_EQ(control<QComboBox>(ServiceLabel::PrintFont)->toolTip().toStdString(), "A — стандартный, B — компактный");

    // Every device button says that nothing is connected; "Считать" only
    // shows the clocks' "Нет подключения".
    for (QPushButton* b : c().techResetBtn->parentWidget()->findChildren<QPushButton*>()) b->click();
    c().syncTimeBtn->click();
    settle();
    ASSERT_EQ(dialogs_->shown().size(), c().oneClick.size() + 4)
        << "the one-click buttons, the reset, the document, the archive, the clock";
    for (const auto& shown : dialogs_->shown()) {
        EXPECT_EQ(shown.title, "Ошибка");
        EXPECT_EQ(shown.text, "Нет подключения к ККТ");
        EXPECT_FALSE(shown.question);
    }
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(c().kktTimeLabel->text().toStdString(), "Нет подключения");
}

TEST_F(ServiceTabTest, ReadFillsTheFormAndAnEditChangedBackIsNothing) {
    ASSERT_FALSE(side().SetOption(3, 2));  // cut option 2: shown unchecked, yet no change
    ASSERT_FALSE(side().SetOption(9, 18));
    connectAndRead(target());
    EXPECT_TRUE(settings::parseDisplayTime(c().kktTimeLabel->text().toStdString()));
    EXPECT_EQ(control<QLineEdit>(ServiceLabel::Ofd)->text().toStdString(), "127.0.0.1:7777");
    EXPECT_EQ(control<QLineEdit>(ServiceLabel::LanAddr)->text().toStdString(), "192.168.1.50");
    EXPECT_EQ(control<QSpinBox>(ServiceLabel::LanPort)->value(), 8200);
    EXPECT_EQ(comboText(ServiceLabel::PrintBaud), "115200");
    EXPECT_FALSE(control<QCheckBox>(ServiceLabel::Cut)->isChecked());
    EXPECT_TRUE(control<QCheckBox>(ServiceLabel::FullX)->isChecked());
    // Base tax 2 is kept, though an unregistered register offers no such row.
    EXPECT_EQ(tab().model().OptB9_BaseTax, "2");
    EXPECT_EQ(control<QComboBox>(ServiceLabel::BaseTax)->currentIndex(), -1);
    EXPECT_TRUE(pendingIds().empty());
    EXPECT_EQ(action(), "Считать");

    struct Edit {
        const char* what;
        ServiceLabel label;
        std::function<void(bool change)> set;
        const char* id;
    } const edits[] = {
        {"paper width", ServiceLabel::PrintPaper,
         [&](bool change) { choose(ServiceLabel::PrintPaper, change ? "57" : "80"); }, "Printer_Paper"},
        {"cut", ServiceLabel::Cut, [&](bool change) { control<QCheckBox>(ServiceLabel::Cut)->setChecked(change); },
         "Opt_Cut"},
        {"drawer fall", ServiceLabel::DrawerFall,
         [&](bool change) { control<QSpinBox>(ServiceLabel::DrawerFall)->setValue(change ? 150 : 100); },
         "Drawer_Settings"},
        {"gateway", ServiceLabel::LanGw,
         [&](bool change) { control<QLineEdit>(ServiceLabel::LanGw)->setText(change ? "192.168.1.254" : "192.168.1.1"); },
         "Lan_Settings"},
    };
    for (const Edit& e : edits) {
        e.set(true);
        EXPECT_EQ(pendingIds(), std::vector<std::string>{e.id}) << e.what;
        EXPECT_EQ(action(), "Записать (1)") << e.what;
        EXPECT_TRUE(bold(e.label)) << e.what;
        e.set(false);
        EXPECT_TRUE(pendingIds().empty()) << e.what;
        EXPECT_EQ(action(), "Считать") << e.what;
        EXPECT_FALSE(bold(e.label)) << e.what;
    }
    EXPECT_EQ(writesSince(0).size(), 2u);  // only the two options set above
}

// The network change goes last, the register restarts after the summary and
// the page reads again at once: the register does not answer yet, so the
// form keeps what it showed, marked unread. Once it is up, "Считать" shows
// the written values.
TEST_F(ServiceTabTest, PrinterFirstNetworkLastThenRestartAndReadAgain) {
    sim::RegisterOptions options;
    options.rebootDowntime = 1500ms;
    sim::SimRegister rebooting(options);
    testsupport::RecordingHandler recorder([&](const std::string& cmd) { return rebooting.handle(cmd); });
    sim::LinkFaults faults;
    sim::TcpServer server(recorder, faults);
    ASSERT_FALSE(server.start("127.0.0.1", 0));
    connectAndRead("127.0.0.1:" + std::to_string(server.port()));

    choose(ServiceLabel::PrintModel, "2");
    control<QLineEdit>(ServiceLabel::LanAddr)->setText("127.0.0.5");
    ASSERT_EQ(action(), "Записать (2)");
    std::vector<std::vector<std::string>> rows;
    const size_t before = recorder.commands().size();
    const size_t shown = dialogs_->shown().size();
    review([&](QDialog& d, DiffModel& m) {
        for (int r = 0; r < m.RowCount(); ++r) rows.push_back({m.Value(r, 0), m.Value(r, 1), m.Value(r, 2)});
        press(d, "Применить");
    });
    ASSERT_TRUE(waitFor([&] { return idle() && dialogs_->shown().size() > shown; })) << logged();
    // The values as the form's controls show them, the network with every field.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][1], "RP-809");
    EXPECT_EQ(rows[0][2], "F80");
    EXPECT_EQ(rows[1][1], "IP 192.168.1.50, маска 255.255.255.0, шлюз 192.168.1.1, порт 8200");
    EXPECT_EQ(rows[1][2], "IP 127.0.0.5, маска 255.255.255.0, шлюз 192.168.1.1, порт 8200");

    std::vector<std::string> sent;
    for (const auto& cmd : recorder.commands()) {
        for (const char* prefix : {"<SET PRINTER='2'", "<SET LAN='127.0.0.5'", "<DEVICE JOB='0'/>"}) {
            if (cmd.rfind(prefix, 0) == 0) sent.push_back(prefix);
        }
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"<SET PRINTER='2'", "<SET LAN='127.0.0.5'", "<DEVICE JOB='0'/>"}));
    const auto boxes = since(shown);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Успех");
    EXPECT_EQ(boxes[0].icon, DialogIcon::Information);
    EXPECT_EQ(boxes[0].text,
              "Настройки успешно сохранены.\n\nБыли изменены сетевые настройки. Устройство перезагружается...");

    // The read right after the restart: nothing answers; the form keeps the
    // values written, every group unread and grey, nothing pending.
    EXPECT_GT(recorder.commands().size(), before);
    EXPECT_TRUE(waitFor([&] { return logHas("[SERVICE] Не прочитано: "); })) << logged();
    EXPECT_EQ(tab().state().unreadQueries.count("GetPrinterSettings"), 1u);
    EXPECT_EQ(comboText(ServiceLabel::PrintModel), "F80");
    EXPECT_EQ(control<QLineEdit>(ServiceLabel::LanAddr)->text().toStdString(), "127.0.0.5");
    EXPECT_EQ(textColour(label(ServiceLabel::PrintModel)), QColor(128, 128, 128));
    EXPECT_TRUE(pendingIds().empty());
    EXPECT_EQ(action(), "Считать");
    choose(ServiceLabel::PrintModel, "1");
    EXPECT_TRUE(pendingIds().empty()) << "an unread setting is never a change";

    auto reader = sideDriver(server.port());
    ASSERT_TRUE(waitFor([&] { return reader->GetPowerFlag().ok(); }));
    read();
    EXPECT_TRUE(tab().state().unreadQueries.empty());
    EXPECT_EQ(comboText(ServiceLabel::PrintModel), "F80");
    EXPECT_EQ(control<QLineEdit>(ServiceLabel::LanAddr)->text().toStdString(), "127.0.0.5");
    EXPECT_NE(textColour(label(ServiceLabel::PrintModel)), QColor(128, 128, 128));
    EXPECT_TRUE(pendingIds().empty());
    server.stop();
}

TEST_F(ServiceTabTest, TheReviewCancelsOrDropsChanges) {
    connectAndRead(target());
    choose(ServiceLabel::PrintModel, "2");
    choose(ServiceLabel::Timezone, "5");
    ASSERT_EQ(action(), "Записать (2)");

    // "Отмена" keeps every change pending and bold.
    review([](QDialog& d, DiffModel&) { press(d, "Отмена"); });
    settle();
    EXPECT_EQ(pendingIds().size(), 2u);
    EXPECT_TRUE(bold(ServiceLabel::PrintModel));
    EXPECT_TRUE(bold(ServiceLabel::Timezone));

    // A right click drops the row under it; one on no row drops nothing; with
    // every row dropped "Применить" writes nothing and shows the settings read.
    const size_t before = commands().size();
    std::vector<int> counts;
    review([&](QDialog& d, DiffModel& m) {
        auto* table = named<QTableView>(d, "diffTable");
        auto rightClick = [&](QPoint at) {
            QMouseEvent e(QEvent::MouseButtonPress, at, table->viewport()->mapToGlobal(at), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
            QApplication::sendEvent(table->viewport(), &e);
            counts.push_back(m.RowCount());
        };
        rightClick(table->visualRect(m.index(1, 0)).center());
        EXPECT_EQ(m.Value(0, 0), m.changes().front().Description);
        rightClick(QPoint(5, table->viewport()->height() - 5));
        rightClick(table->visualRect(m.index(0, 1)).center());
        press(d, "Применить");
    });
    ASSERT_TRUE(waitFor([&] { return idle() && logHas(app::kChangesCancelledLogLine); })) << logged();
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 0}));
    EXPECT_TRUE(writesSince(before).empty());
    EXPECT_EQ(comboText(ServiceLabel::PrintModel), "RP-809");
    EXPECT_EQ(comboText(ServiceLabel::Timezone), "UTC+3 (Мск)");
    EXPECT_TRUE(pendingIds().empty());
    EXPECT_FALSE(bold(ServiceLabel::PrintModel));
    EXPECT_EQ(action(), "Считать");
}

// Two of five changes fail: the rest are written, the summary counts two, and
// each failure is in the log panel; the caption counts the writes meanwhile.
TEST_F(ServiceTabTest, FailuresAreCountedLoggedAndTheRestWritten) {
    connectAndRead(target());
    choose(ServiceLabel::PrintModel, "2");
    choose(ServiceLabel::PrintBaud, "9600");
    choose(ServiceLabel::Timezone, "5");
    choose(ServiceLabel::QRPos, "2");
    c().clicheTable->setCurrentIndex(c().clicheTable->model()->index(0, 0));
    c().clicheTextEdit->setText("ООО Ромашка");
    c().applyClicheBtn->click();
    ASSERT_EQ(action(), "Записать (5)");

    register_.failCommands("<SET PRINTER", 1);
    const size_t shown = dialogs_->shown().size();
    review([](QDialog& d, DiffModel&) { press(d, "Применить"); });
    const std::vector<std::string> captions = captionsUntilIdle();
    register_.clearFaults();

    // Progress updates posted close together may paint as one, so the
    // captions seen are those below, in this order, some maybe skipped.
    const std::vector<std::string> inTurn{"Запись...",     "Запись 1/5...", "Запись 2/5...", "Запись 3/5...",
                                          "Запись 4/5...", "Запись 5/5...", "Чтение...",     "Считать"};
    ASSERT_GE(captions.size(), 3u);
    EXPECT_EQ(captions.front(), "Запись...");
    EXPECT_EQ(captions.back(), "Считать");
    auto next = inTurn.begin();
    for (const std::string& seen : captions) next = std::find(next, inTurn.end(), seen);
    EXPECT_NE(next, inTurn.end()) << ::testing::PrintToString(captions);
    const auto boxes = since(shown);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Завершено с ошибками");
    EXPECT_EQ(boxes[0].text, "Не удалось применить 2 настройки.\nСм. лог (консоль).");
    EXPECT_EQ(boxes[0].icon, DialogIcon::Warning);
    EXPECT_TRUE(logHas("Error applying Printer_Model: ")) << logged();
    EXPECT_TRUE(logHas("Error applying Printer_Baud: ")) << logged();

    EXPECT_EQ(side().GetTimezone().value(), 5);
    EXPECT_EQ(side().GetOptions().value().b1, 2);
    EXPECT_EQ(side().GetHeader(1).value().at(0).Text, "ООО Ромашка");
    EXPECT_EQ(side().GetPrinterSettings().value().Model, "1");
    // The read after the write shows the register as it is now.
    EXPECT_EQ(comboText(ServiceLabel::PrintModel), "RP-809");
    EXPECT_EQ(comboText(ServiceLabel::Timezone), "UTC+5 (Екб)");
    EXPECT_TRUE(pendingIds().empty());
}

// The device goes away while changes are written: the page ends the write
// usable, its button enabled, and reads again once connected.
TEST_F(ServiceTabTest, DisconnectDuringAWriteLeavesAUsablePage) {
    connectAndRead(target());
    choose(ServiceLabel::PrintModel, "2");
    choose(ServiceLabel::Timezone, "5");
    faults_.setDelay(300ms);
    review([](QDialog& d, DiffModel&) { press(d, "Применить"); });
    ASSERT_TRUE(waitFor([&] { return action() == "Запись 1/2..."; }));
    EXPECT_FALSE(c().serviceActionButton->isEnabled());
    actionBtn()->click();  // "Отключить"
    ASSERT_TRUE(waitFor([&] { return idle() && !window_->context().currentDriver(); })) << logged();
    faults_.clear();
    EXPECT_TRUE(c().serviceActionButton->isEnabled());
    EXPECT_FALSE(tab().state().serviceLoading);
    EXPECT_EQ(c().kktTimeLabel->text().toStdString(), "Нет подключения");

    // The register's settings went with it: nothing is compared now, and a
    // read after connecting (at once, the page being shown) fills the form.
    EXPECT_TRUE(pendingIds().empty());
    choose(ServiceLabel::QRPos, "2");
    EXPECT_TRUE(pendingIds().empty());
    ASSERT_EQ(action(), "Считать");
    connectTo(target());
    ASSERT_TRUE(waitFor([&] { return idle() && tab().state().initialSettings != nullptr; })) << logged();
    EXPECT_EQ(comboText(ServiceLabel::Timezone), "UTC+5 (Екб)");
    EXPECT_TRUE(pendingIds().empty());
    read();
    EXPECT_EQ(comboText(ServiceLabel::Timezone), "UTC+5 (Екб)");
    EXPECT_TRUE(pendingIds().empty());
}

TEST_F(ServiceTabTest, ClicheLinesAreEditedPerHeaderAndMarked) {
    ASSERT_FALSE(side().SetHeaderLine(1, 0, "Магазин", "000001"));
    connectAndRead(target());
    QTableView* table = c().clicheTable;
    QAbstractItemModel* rows = table->model();
    auto cell = [&](int r, int col) { return rows->data(rows->index(r, col)).toString().toStdString(); };
    auto boldRow = [&](int r) { return rows->data(rows->index(r, 2), Qt::FontRole).value<QFont>().bold(); };
    auto select = [&](int r) { table->setCurrentIndex(rows->index(r, 0)); };
    EXPECT_EQ(cell(0, 2), "Магазин");
    EXPECT_EQ(cell(0, 1), "000001");
    EXPECT_EQ(cell(3, 0), "4");

    select(2);
    EXPECT_TRUE(c().clicheEditorGroup->isEnabled());
    EXPECT_EQ(c().clicheEditorGroup->title().toStdString(), "Настройки строки №3");
    c().applyClicheBtn->click();
    EXPECT_TRUE(waitFor([&] { return logHas("Нет изменений в строке 3"); }));

    // Width 2 and centred: the format follows, the row turns bold, one change.
    c().clicheWidthEdit->setValue(2);
    c().clicheAlignCombo->setCurrentIndex(c().clicheAlignCombo->findData("1"));
    c().clicheTextEdit->setText("Спасибо");
    c().applyClicheBtn->click();
    EXPECT_EQ(cell(2, 1), "020001");
    EXPECT_TRUE(boldRow(2));
    EXPECT_FALSE(boldRow(1));
    EXPECT_EQ(pendingIds(), std::vector<std::string>{"Cliche_1_2"});

    // A cleared line of the device is bold and a change: it is written empty.
    select(0);
    EXPECT_EQ(c().clicheTextEdit->text().toStdString(), "Магазин");
    c().clicheTextEdit->clear();
    c().applyClicheBtn->click();
    EXPECT_TRUE(boldRow(0));
    EXPECT_EQ(pendingIds(), (std::vector<std::string>{"Cliche_1_0", "Cliche_1_2"}));

    // Another header keeps the edits of the first, which stay pending.
    c().clicheTypeCombo->setCurrentIndex(c().clicheTypeCombo->findData("3"));
    EXPECT_FALSE(c().clicheEditorGroup->isEnabled());
    EXPECT_EQ(c().clicheEditorGroup->title().toStdString(), "Настройки строки");
    EXPECT_EQ(cell(2, 2), "");
    EXPECT_FALSE(boldRow(2));
    EXPECT_EQ(pendingIds(), (std::vector<std::string>{"Cliche_1_0", "Cliche_1_2"}));
    select(1);
    c().clicheTextEdit->setText("Подвал");
    c().applyClicheBtn->click();
    EXPECT_EQ(pendingIds(), (std::vector<std::string>{"Cliche_1_0", "Cliche_1_2", "Cliche_3_1"}));
    c().clicheTypeCombo->setCurrentIndex(c().clicheTypeCombo->findData("1"));
    EXPECT_EQ(cell(2, 2), "Спасибо");
    EXPECT_TRUE(boldRow(2));
    EXPECT_EQ(action(), "Записать (3)");

    review([](QDialog& d, DiffModel&) { press(d, "Применить"); });
    ASSERT_TRUE(waitFor([&] { return idle() && pendingIds().empty() && action() == "Считать"; })) << logged();
    const auto header1 = side().GetHeader(1).value();
    EXPECT_EQ(header1.at(2).Text, "Спасибо");
    EXPECT_EQ(header1.at(2).Format, "020001");
    EXPECT_EQ(header1.at(0).Text, "") << "a cleared line is written empty";
    EXPECT_EQ(side().GetHeader(3).value().at(1).Text, "Подвал");
    EXPECT_FALSE(boldRow(0));
}

// With "Авто (ПК)" the device clock is green within five minutes of the PC
// and red beyond; a typed target is compared instead, and one that does not
// parse leaves the colour.
TEST_F(ServiceTabTest, ClockColoursFollowTheTarget) {
    connectAndRead(target());
    ASSERT_TRUE(waitFor([&] { return textColour(c().kktTimeLabel) == kGreen; }));
    const std::string before = c().kktTimeLabel->text().toStdString();
    ASSERT_TRUE(waitFor([&] { return c().kktTimeLabel->text().toStdString() != before; })) << "it advances";

    c().autoSyncCheck->setChecked(false);
    c().targetTimeEdit->setText("31.12.2024 23:59:59");
    ASSERT_TRUE(waitFor([&] { return textColour(c().kktTimeLabel) == kRed; }));
    const std::string device = c().kktTimeLabel->text().toStdString();
    c().targetTimeEdit->setText(QString::fromStdString(device));
    ASSERT_TRUE(waitFor([&] { return textColour(c().kktTimeLabel) == kGreen; }));
    c().targetTimeEdit->setText("31.12.2024 25:00:00");
    waitFor([] { return false; }, 2s);
    EXPECT_EQ(textColour(c().kktTimeLabel), kGreen);

    // Without a device the label reads "Нет подключения" in black.
    actionBtn()->click();
    ASSERT_TRUE(waitFor([&] { return !window_->context().currentDriver() && idle(); }));
    c().targetTimeEdit->setText(QString::fromStdString(device));
    c().serviceActionButton->click();
    EXPECT_EQ(c().kktTimeLabel->text().toStdString(), "Нет подключения");
    EXPECT_TRUE(waitFor([&] { return textColour(c().kktTimeLabel) == kBlack; }));
}

TEST_F(ServiceTabTest, SettingTheClockTakesOnlyAFullDate) {
    connectAndRead(target());
    c().autoSyncCheck->setChecked(false);
    const struct {
        const char* text;
        bool sent;
    } cases[] = {
        {"1.1.2024 10:00:00", false},
        {"31.02.2024 10:00:00", false},
        {"2024-01-01 10:00:00", false},
        {"15.03.2026 09:05:07", true},
    };
    for (const auto& k : cases) {
        const size_t before = commands().size();
        const size_t shown = dialogs_->shown().size();
        c().targetTimeEdit->setText(QString::fromUtf8(k.text));
        c().syncTimeBtn->click();
        settle();
        ASSERT_TRUE(waitFor([&] { return dialogs_->shown().size() > shown; })) << k.text;
        const auto box = dialogs_->shown().back();
        const auto writes = writesSince(before);
        if (!k.sent) {
            EXPECT_EQ(box.title, "Ошибка") << k.text;
            EXPECT_EQ(box.text, app::kTimeFormatErrorText) << k.text;
            EXPECT_TRUE(writes.empty()) << k.text;
            EXPECT_FALSE(logHas("Время ККТ установлено")) << k.text;
            continue;
        }
        EXPECT_EQ(box.title, "Успех");
        EXPECT_EQ(box.text, app::kTimeSetText);
        EXPECT_TRUE(logHas("Время ККТ установлено: 15.03.2026 09:05:07")) << logged();
        EXPECT_EQ(writes, std::vector<std::string>{"<SET DATE='2026-03-15' TIME='09:05:07' />"});
        EXPECT_EQ(c().kktTimeLabel->text().toStdString().substr(0, 11), "15.03.2026 ");
    }
}

TEST_F(ServiceTabTest, BuiltInOfdClientIsAskedFor) {
    connectAndRead(target());
    dialogs_->answer(false);
    choose(ServiceLabel::OfdClient, "0");
    ASSERT_FALSE(dialogs_->shown().empty());
    const auto asked = dialogs_->shown().back();
    EXPECT_TRUE(asked.question);
    EXPECT_EQ(asked.title, app::kOfdClientQuestionTitle);
    EXPECT_EQ(asked.text, app::kOfdClientQuestion);
    EXPECT_EQ(asked.icon, DialogIcon::Question);
    EXPECT_EQ(comboText(ServiceLabel::OfdClient), "Внешний");
    EXPECT_TRUE(pendingIds().empty());

    dialogs_->answer(true);
    choose(ServiceLabel::OfdClient, "0");
    EXPECT_EQ(comboText(ServiceLabel::OfdClient), "Встроенный (LAN)");
    EXPECT_EQ(pendingIds(), std::vector<std::string>{"Ofd_Client"});
    EXPECT_TRUE(bold(ServiceLabel::OfdClient));
}

TEST_F(ServiceTabTest, OperationsReachTheRegisterAndTheResetAsksFirst) {
    connectAndRead(target());
    const struct {
        const char* caption;
        std::vector<std::string> sent;
        const char* logged;
    } operations[] = {
        {"Прогон/Отрезка", {"<FEED N='5'/>", "<CUT/>"}, "Прогон и отрезка выполнены"},
        {"Ден. ящик", {"<DEVICE JOB='2'/>"}, "Денежный ящик открыт"},
        {"X-отчёт", {"<MAKE REPORT='X'/>", "<PRINT/>"}, "X-отчёт напечатан"},
        {"Сброс МГМ", {"<MAKE FISCAL='RESET'/>"}, "Сброс МГМ выполнен"},
    };
    for (const auto& op : operations) {
        const size_t before = commands().size();
        bool found = false;
        for (const auto& [button, operation] : c().oneClick) {
            if (button->text() == QString::fromUtf8(op.caption)) {
                found = true;
                button->click();
            }
        }
        ASSERT_TRUE(found) << op.caption;
        settle();
        EXPECT_EQ(writesSince(before), op.sent) << op.caption;
        EXPECT_TRUE(waitFor([&] { return logHas(op.logged); })) << logged();
    }
    EXPECT_TRUE(dialogs_->shown().empty());

    // A refused operation says so in the log, and not that it was done.
    register_.failCommands("<DEVICE JOB", 1);
    for (const auto& [button, operation] : c().oneClick) {
        if (button->text() == QString::fromUtf8("Ден. ящик")) button->click();
    }
    ASSERT_TRUE(waitFor([&] { return logHas("Ошибка операции «Ден. ящик»: "); })) << logged();

    choose(ServiceLabel::Timezone, "7");
    ASSERT_FALSE(side().SetTimezone(7));
    dialogs_->answer(false);
    const size_t before = commands().size();
    c().techResetBtn->click();
    settle();
    ASSERT_EQ(dialogs_->shown().size(), 1u);
    EXPECT_EQ(dialogs_->shown()[0].title, "ВНИМАНИЕ");
    EXPECT_EQ(dialogs_->shown()[0].text, app::kTechResetQuestion);
    EXPECT_EQ(dialogs_->shown()[0].icon, DialogIcon::Warning);
    EXPECT_TRUE(writesSince(before).empty());

    dialogs_->answer(true);
    c().techResetBtn->click();
    ASSERT_TRUE(waitFor([&] { return idle() && dialogs_->shown().size() == 3u; })) << logged();
    EXPECT_EQ(dialogs_->shown()[2].title, "Успех");
    EXPECT_EQ(dialogs_->shown()[2].text, app::kTechResetDoneText);
    EXPECT_TRUE(logHas(app::kTechResetDoneLogLine)) << logged();
    EXPECT_EQ(comboText(ServiceLabel::Timezone), "UTC+3 (Мск)") << "read again: the factory zone";
    EXPECT_TRUE(pendingIds().empty());
}

// A register connected while the page is hidden is read when the page is
// next shown, without a click; until then nothing of it is read.
TEST_F(ServiceTabTest, RegisterConnectedWhileHiddenIsReadWhenShown) {
    ASSERT_FALSE(side().SetTimezone(6));
    // The start-up read (without a register) is over once its timer has
    // gone, leaving the two clocks' tickers.
    ASSERT_TRUE(waitFor([&] { return tab().findChildren<QTimer*>(Qt::FindDirectChildrenOnly).size() == 2; }));
    connectTo(target());
    settle();
    EXPECT_EQ(tab().state().initialSettings, nullptr);
    EXPECT_EQ(count("<GET TIMEZONE='?'/>"), 0u);
    open();
    ASSERT_TRUE(waitFor([&] { return idle() && tab().state().initialSettings != nullptr; })) << logged();
    EXPECT_EQ(comboText(ServiceLabel::Timezone), "UTC+6 (Омск)");
    EXPECT_EQ(action(), "Считать");
}

// A read still under way when a write starts (the start-up read, late) shows
// the register as it was before the write: its result is not shown, and the
// read after the write is.
TEST_F(ServiceTabTest, ReadUnderWayWhenAWriteStartsIsNotShown) {
    connectAndRead(target());
    choose(ServiceLabel::Timezone, "7");
    ASSERT_EQ(action(), "Записать (1)");
    faults_.setDelay(20ms);
    tab().onReadAllSettings();
    whenDialog(QString::fromUtf8(kDiffDialogTitle), [](QDialog& d) { press(d, "Применить"); });
    tab().onWriteAllParameters();
    const std::vector<std::string> captions = captionsUntilIdle();
    faults_.clear();
    ASSERT_GE(captions.size(), 2u);
    EXPECT_EQ(std::count(captions.begin(), captions.end(), "Считать"), 1) << ::testing::PrintToString(captions);
    EXPECT_EQ(captions.back(), "Считать");
    EXPECT_EQ(captions[captions.size() - 2], "Чтение...") << "the read after the write";
    EXPECT_EQ(side().GetTimezone().value(), 7);
    EXPECT_EQ(comboText(ServiceLabel::Timezone), "UTC+7 (Крсн)");
    EXPECT_TRUE(pendingIds().empty());
}

// Register A, then register B on a port of its own: the page drops A's
// settings and edits (the log says how many), reads B at once, and a write
// then changes B only, with B's own values in the whole-record groups.
TEST_F(ServiceTabTest, PageFollowsTheConnectedRegisterAndWritesOnlyToIt) {
    testsupport::LoopbackRegister other;
    ASSERT_FALSE(other.start());
    auto b = sideDriver(other.port());
    ASSERT_FALSE(side().SetTimezone(5));
    ASSERT_FALSE(b->SetTimezone(7));
    driver::PrinterSettings printerB = b->GetPrinterSettings().value();
    printerB.Paper = printerB.Paper == 80 ? 58 : 80;  // unlike A's
    ASSERT_FALSE(b->SetPrinterSettings(printerB));
    const driver::PrinterSettings printerA = side().GetPrinterSettings().value();
    ASSERT_NE(printerA.Paper, printerB.Paper);

    connectAndRead(target());
    EXPECT_EQ(comboText(ServiceLabel::Timezone), "UTC+5 (Екб)");
    choose(ServiceLabel::Timezone, "4");
    choose(ServiceLabel::QRPos, "2");
    choose(ServiceLabel::PrintModel, "2");
    ASSERT_EQ(pendingIds().size(), 3u);

    actionBtn()->click();  // "Отключить"
    ASSERT_TRUE(waitFor([&] { return logHas("[SERVICE] ККТ отключена: отменено изменений: 3"); })) << logged();
    EXPECT_TRUE(pendingIds().empty());
    EXPECT_EQ(action(), "Считать");
    EXPECT_EQ(tab().state().initialSettings, nullptr);

    const size_t aBefore = commands().size();
    connectTo(other.target());
    ASSERT_TRUE(waitFor([&] { return idle() && tab().state().initialSettings != nullptr; })) << logged();
    EXPECT_EQ(comboText(ServiceLabel::Timezone), "UTC+7 (Крсн)");
    EXPECT_TRUE(pendingIds().empty());
    EXPECT_EQ(action(), "Считать");

    choose(ServiceLabel::PrintModel, "2");
    ASSERT_EQ(pendingIds().size(), 1u);
    review([](QDialog& d, DiffModel&) { press(d, "Применить"); });
    ASSERT_TRUE(waitFor([&] { return idle() && pendingIds().empty() && action() == "Считать"; })) << logged();
    const driver::PrinterSettings written = b->GetPrinterSettings().value();
    EXPECT_EQ(written.Model, "2");
    EXPECT_EQ(written.Paper, printerB.Paper) << "B's own paper width, not A's";
    EXPECT_EQ(b->GetTimezone().value(), 7);

    EXPECT_EQ(side().GetPrinterSettings().value(), printerA);
    EXPECT_EQ(side().GetTimezone().value(), 5);
    for (const std::string& cmd : loopback_.commandsSince(aBefore)) {
        EXPECT_TRUE(cmd.rfind("<GET", 0) == 0) << "A was only read by the side driver: " << cmd;
    }
}

// "Применить" in the review when the register has gone meanwhile: a box
// says so and nothing is written; the edits are still there behind the box
// (the disconnect then drops them, as any disconnect does, and says so).
TEST_F(ServiceTabTest, ApplyWithoutARegisterSaysSo) {
    connectAndRead(target());
    choose(ServiceLabel::Timezone, "7");
    ASSERT_EQ(pendingIds().size(), 1u);
    std::vector<std::string> pendingBehindTheBox;
    dialogs_->whileShown([&] { pendingBehindTheBox = pendingIds(); });
    const size_t first = commands().size();
    review([this](QDialog& d, DiffModel&) {
        actionBtn()->click();  // "Отключить", with the review open
        press(d, "Применить");
    });
    ASSERT_TRUE(waitFor([&] { return !dialogs_->shown().empty(); }));
    settle();
    dialogs_->whileShown(nullptr);
    ASSERT_EQ(dialogs_->shown().size(), 1u);
    EXPECT_EQ(dialogs_->last().title, "Ошибка");
    EXPECT_EQ(dialogs_->last().text, "Нет подключения к ККТ");
    EXPECT_EQ(pendingBehindTheBox, std::vector<std::string>{"Timezone"}) << "kept through the box";
    EXPECT_TRUE(writesSince(first).empty());
    ASSERT_TRUE(waitFor([&] { return logHas("[SERVICE] ККТ отключена: отменено изменений: 1"); })) << logged();
}

// One writing operation at a time, whichever its button: a second start
// while one runs is refused with a line in the log and sends nothing.
TEST_F(ServiceTabTest, SecondWritingOperationWhileOneRunsIsRefused) {
    connectAndRead(target());
    const app::ServiceOperation* mgm = nullptr;
    QPushButton* mgmButton = nullptr;
    for (const auto& [button, operation] : c().oneClick) {
        if (std::string(operation->caption) == "Сброс МГМ") {
            mgm = operation;
            mgmButton = button;
        }
    }
    ASSERT_NE(mgm, nullptr);
    const size_t first = commands().size();
    // Clicks in a row: the first operation's end is not seen before the second click.
    mgmButton->click();
    mgmButton->click();
    c().syncTimeBtn->click();
    c().techResetBtn->click();
    settle();
    EXPECT_EQ(writesSince(first), std::vector<std::string>{"<MAKE FISCAL='RESET'/>"});
    ASSERT_TRUE(waitFor([&] {
        return logHas("Операция «Сброс МГМ» ещё выполняется: «Сброс МГМ» не начата.") &&
               logHas("Операция «Сброс МГМ» ещё выполняется: «Установка времени» не начата.") &&
               logHas("Операция «Сброс МГМ» ещё выполняется: «Тех. сброс» не начата.");
    })) << logged();
    EXPECT_TRUE(dialogs_->shown().empty()) << "refused before the reset's question";

    // Once it has ended, the next one runs.
    ASSERT_TRUE(waitFor([&] { return !window_->context().exclusiveRunning(); }));
    c().syncTimeBtn->click();
    settle();
    EXPECT_EQ(dialogs_->last().title, "Успех");
}

}  // namespace
}  // namespace ts::gui
