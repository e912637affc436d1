/*
 * Checks the main window as a user and assistive tools meet it. It checks a fixed 400 by 600 size,
 * with the status row and the log bar hidden at start. It checks the Russian page and button
 * captions, and that the key controls lie fully inside the window. It checks that every control
 * exposes an accessible name starting with a letter or digit, and that the caption-word and
 * label-naming helpers strip symbols and colons. It checks that Qt's own dialogs and menus are
 * translated, and that a long saved profile neither resizes the connection bar nor scrolls its
 * text. The WindowTest fixture builds a new window over a loopback register for each test.
 */
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTranslator>

#include "gui/widgets/accessible_names.h"
#include "gui/widgets/elided_label.h"
#include "gui/window/run_app.h"
#include "gui/tests/window_fixture.h"

namespace ts::gui {
namespace {

TEST_F(WindowTest, StartsFixedAtFourHundredBySixHundredWithTheRowsHidden) {
    EXPECT_EQ(window_->windowTitle().toStdString(), "Orvek Driver Utility");
    // Size, minimum and maximum are all compared: equal bounds are what make the window fixed, and
    // the size alone would also match a resizable window at its default.
    EXPECT_EQ(window_->size(), QSize(400, 600));
    EXPECT_EQ(window_->minimumSize(), QSize(400, 600));
    EXPECT_EQ(window_->maximumSize(), QSize(400, 600));
    // The status row appears only once connected (see PagesStayPutWhenTheStatusRowAppears), and
    // the log starts expanded: its group shown, its collapsed bar hidden.
    EXPECT_TRUE(kktStatusPanel()->isHidden());
    EXPECT_TRUE(logBar()->isHidden());
    EXPECT_FALSE(logGroup()->isHidden());
    EXPECT_TRUE(infoText()->toPlainText().isEmpty());
    EXPECT_EQ(deviceCombo()->currentIndex(), 0);

    const char* pages[] = {"Информация", "Регистрация", "Сервис"};
    // Stops the test when the page count is off, before the loop compares captions by position.
    ASSERT_EQ(tabs()->count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(tabs()->tabText(i).toStdString(), pages[i]);

    struct Caption {
        QPushButton* button;
        const char* text;
    } captions[] = {
        {clearProfilesBtn(), "\U0001F5D1\uFE0F"}, {refreshBtn(), "Обновить данные"},
        {printXBtn(), "X-Отчет"},                 {printCopyBtn(), "Копия док."},
        {printZBtn(), "Z-Отчет"},                 {feedCutBtn(), "Прогон/Отрезка"},
        {collapseLogBtn(), "🔽 Свернуть"},         {expandLogBtn(), "🔼 Лог"},
    };
    for (const auto& c : captions) EXPECT_EQ(c.button->text().toStdString(), c.text);
    EXPECT_EQ(logGroup()->title().toStdString(), "Лог");
    // fullText is the label's unelided text; before anything is logged it holds the placeholder.
    EXPECT_EQ(lastLogLabel()->fullText().toStdString(), "...");
    EXPECT_EQ(powerIndicator()->toolTip().toStdString(),
              "⦿: питание в норме (флаг = 1)\n○: был сбой питания (флаг = 0)");
    EXPECT_EQ(clearProfilesBtn()->toolTip().toStdString(), "Очистить сохранённые профили");
    EXPECT_EQ(deviceCombo()->toolTip().toStdString(),
              "Введите порт:скорость или IP-адрес:порт. Примеры: COM9:115200, 192.168.1.50:8200");

    // Everything the user reads lies inside the window.
    const QRect inside(QPoint(0, 0), window_->size());
    for (QWidget* w : {static_cast<QWidget*>(deviceCombo()), static_cast<QWidget*>(actionBtn()),
                       static_cast<QWidget*>(clearProfilesBtn()), static_cast<QWidget*>(feedCutBtn()),
                       static_cast<QWidget*>(printZBtn()), static_cast<QWidget*>(logText())}) {
        // mapTo gives the widget's top-left in window coordinates, and with its size this forms
        // the rectangle that must fit in 0,0 to 400,600. For example, a button at 300,560 sized
        // 120x30 ends at x 420 and fails.
        const QRect r(w->mapTo(window_.get(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(inside.contains(r)) << w->metaObject()->className() << " at " << r.x() << "," << r.y() << " "
                                        << r.width() << "x" << r.height();
    }
}

// Reads the name as a screen reader would, through Qt's accessibility interface, so names Qt
// derives from captions count too, not only ones set with setAccessibleName. A widget with no
// interface yields an empty string.
std::string accessibleName(QWidget* w) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    return face != nullptr ? face->text(QAccessible::Name).toStdString() : std::string();
}

// The widgets a user operates: buttons, combos, edits, spin boxes, text views and item views.
// Labels and group boxes are not controls here.
bool isControl(QWidget* w) {
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) ||
           qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
           qobject_cast<QAbstractItemView*>(w);
}

// The names the window's controls give screen readers and the programs that
// drive the window: what the user reads, never a bare symbol.
TEST_F(WindowTest, EveryControlHasANameThatReadsLikeTheWindow) {
    struct Name {
        QWidget* control;
        const char* name;
    } names[] = {
        // On Linux the combo itself reads its text; its edit carries the name.
        {deviceCombo()->lineEdit(), "Устройство"},
        {actionBtn(), "Искать"},
        {clearProfilesBtn(), "Очистить сохранённые профили"},
        {powerIndicator(), "Питание"},
        {refreshBtn(), "Обновить данные"},
        {infoText(), "Информация"},
        {printXBtn(), "X-Отчет"},
        {printCopyBtn(), "Копия док."},
        {printZBtn(), "Z-Отчет"},
        {feedCutBtn(), "Прогон/Отрезка"},
        {collapseLogBtn(), "Свернуть"},
        {logText(), "Лог"},
        {expandLogBtn(), "Лог"},
    };
    // Counts the listed widgets that are controls: 12 of the 13 entries, since the power indicator
    // is a label while the combo's line edit is a QLineEdit.
    size_t named = 0;
    for (const auto& n : names) {
        EXPECT_EQ(accessibleName(n.control), n.name) << n.control->objectName().toStdString();
        named += isControl(n.control);
    }

    // Every control of every page, the coming ones included. The tab bar's
    // own scroll arrows are Qt's.
    size_t controls = 0;
    // findChildren reaches every page, shown or not, so controls on tabs never opened are checked
    // too.
    for (QWidget* w : window_->findChildren<QWidget*>()) {
        // Skips widgets whose window() is another top-level, such as popups, and the children of
        // the tab bar, such as its scroll arrows.
        if (!isControl(w) || w->window() != window_.get() || qobject_cast<QTabBar*>(w->parentWidget())) continue;
        ++controls;
        const QString name = QString::fromStdString(accessibleName(w));
        EXPECT_TRUE(!name.isEmpty() && name.at(0).isLetterOrNumber())
            << w->metaObject()->className() << " " << w->objectName().toStdString() << ": '" << name.toStdString()
            << "'";
    }
    // The scan finds the combo itself as well as its line edit, so it must count more controls
    // than the table's 12.
    EXPECT_GT(controls, named);  // the combo too

    // A button's name follows its caption.
    type("COM3");
    // Typing a port turns the action button's caption from Искать to Подключить; its accessible
    // name follows with no separate setAccessibleName.
    EXPECT_EQ(accessibleName(actionBtn()), "Подключить");
}

TEST(AccessibleNames, CaptionWordsAndLabelledControls) {
    struct Case {
        const char* caption;
        const char* words;
    } cases[] = {
        {"🔽 Свернуть", "Свернуть"}, {"ИНН:", "ИНН"}, {"Регистрационный номер ККТ (РНМ):", "Регистрационный номер ККТ (РНМ)"},
        {"X-Отчет", "X-Отчет"},     {"↻", ""},       {"\U0001F5D1\uFE0F", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(captionWords(QString::fromUtf8(c.caption)).toStdString(), c.words) << c.caption;
    }

    QWidget page;
    auto* label = new QLabel(QString::fromUtf8("E-mail отправителя:"), &page);
    auto* edit = new QLineEdit(&page);
    // One call both makes the edit the label's buddy and names the edit by the caption words, with
    // the trailing colon dropped.
    nameAfterLabel(label, edit);
    EXPECT_EQ(label->buddy(), edit);
    EXPECT_EQ(accessibleName(edit), "E-mail отправителя");

    auto* refresh = new QPushButton(QString::fromUtf8("↻"), &page);
    refresh->setToolTip(QString::fromUtf8("Обновить информацию о ФН"));
    // A symbol-only caption has no words, so the tooltip becomes the name.
    nameSymbolButton(refresh);
    EXPECT_EQ(accessibleName(refresh), "Обновить информацию о ФН");
}

TEST(QtTranslation, StandardButtonsAndTextMenusReadRussian) {
    QTranslator translator;
    // Installs Qt's own translations for standard buttons and context menus; without them the rest
    // of the test cannot hold.
    ASSERT_TRUE(installQtTranslation(*QCoreApplication::instance(), translator));
    QMessageBox box(QMessageBox::Question, "t", "x", QMessageBox::Yes | QMessageBox::No);
    // remove('&') drops the mnemonic marker before comparing.
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&').toStdString(), "Да");
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&').toStdString(), "Нет");
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    ASSERT_FALSE(menu->actions().isEmpty());
    // Checks only that the first menu entry is no longer the English default, not its exact
    // Russian wording.
    EXPECT_NE(menu->actions()[0]->text().toStdString(), "&Undo");
    // Removes the translator before it leaves scope, so later tests run without it installed.
    QCoreApplication::removeTranslator(&translator);
}

// A saved profile's long line neither widens the combo nor squeezes the
// action button, and reads from its start.
TEST_F(WindowTest, ConnectionBarKeepsItsTextInView) {
    // A TCP profile saved before this window is built, so the window loads it as the combo's first
    // entry.
    app::ConnectionProfile p;
    p.SerialNumber = "0493001234";
    p.ConnectionType = driver::kConnectionTcp;
    p.IPAddress = "192.168.100.200";
    p.TCPPort = 8200;
    p.FirmwareVer = "3.2.17";
    // UpsertProfile reports success with a false value, like ClearProfiles and start in the
    // fixture.
    ASSERT_FALSE(app::UpsertProfile(p));
    WindowDeps deps;
    deps.dialogs = dialogs_;
    deps.connection.serialPorts = [] { return std::vector<std::string>{}; };
    // A second window beside the fixture's, which was built with no profiles; that window's combo
    // width is the reference below.
    MainWindow w(deps);
    w.show();
    QApplication::processEvents();

    QComboBox* combo = named<QComboBox>(w, "deviceCombo");
    QPushButton* button = named<QPushButton>(w, "actionBtn");
    ASSERT_EQ(combo->currentText().toStdString(), p.DisplayString());
    EXPECT_EQ(combo->width(), deviceCombo()->width());  // the window without profiles
    // The button must fit every caption it can take, each measured by a probe button's size hint
    // in the button's own font.
    for (const char* caption : {"Подключить", "Отключить", "Искать", "Сканирование..."}) {
        QPushButton probe(QString::fromUtf8(caption));
        probe.setFont(button->font());
        EXPECT_GE(button->width(), probe.sizeHint().width()) << caption;
    }
    // Cursor at 0 means the line edit shows the start of the long text, not its end.
    EXPECT_EQ(combo->lineEdit()->cursorPosition(), 0);

    // Chosen again after another entry, it still reads from its start.
    combo->setCurrentIndex(combo->count() - 1);
    combo->setCurrentIndex(0);
    EXPECT_EQ(combo->lineEdit()->cursorPosition(), 0);
}

TEST_F(WindowTest, PagesStayPutWhenTheStatusRowAppears) {
    // Lets pending layout run so the geometry read is the settled one.
    QApplication::processEvents();
    const QRect before = tabs()->geometry();
    // connectTo waits until the window is connected and idle, by which point the status row is
    // shown.
    connectTo(target());
    QApplication::processEvents();
    EXPECT_FALSE(kktStatusPanel()->isHidden());
    EXPECT_EQ(tabs()->geometry(), before);
}

}  // namespace
}  // namespace ts::gui
