/*
 * Checks the main window's first state: a fixed 400 by 600 size, the status row and log bar
 * hidden, the three page captions, and the button captions and tooltips. It also checks that the
 * chosen controls lie fully inside the window.
 */
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "gui/elided_label.h"
#include "window_fixture.h"

namespace ts::gui {
namespace {

TEST_F(WindowTest, StartsFixedAtFourHundredBySixHundredWithTheRowsHidden) {
    EXPECT_EQ(window_->windowTitle().toStdString(), "Orvek Driver Utility");
    EXPECT_EQ(window_->size(), QSize(400, 600));
    EXPECT_EQ(window_->minimumSize(), QSize(400, 600));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(window_->maximumSize(), QSize(400, 600));
    EXPECT_TRUE(kktStatusPanel()->isHidden());
    EXPECT_TRUE(logBar()->isHidden());
    EXPECT_FALSE(logGroup()->isHidden());
    EXPECT_TRUE(infoText()->toPlainText().isEmpty());
    EXPECT_EQ(deviceCombo()->currentIndex(), 0);

    const char* pages[] = {"Информация", "Регистрация", "Сервис"};
    ASSERT_EQ(tabs()->count(), 3);
    // Captions are compared by position, so page order matters.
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
    EXPECT_EQ(lastLogLabel()->fullText().toStdString(), "...");
    EXPECT_EQ(powerIndicator()->toolTip().toStdString(),
              "ON: Норма (Флаг=1)\nOFF: Был сбой питания (Флаг=0)");
    EXPECT_EQ(clearProfilesBtn()->toolTip().toStdString(), "Очистить сохранённые профили");
    EXPECT_EQ(deviceCombo()->toolTip().toStdString(),
              "Введите COMx:Baud или IP:Port. Примеры: COM9:115200, 192.168.1.50:8200");

    // Everything the user reads lies inside the window.
    const QRect inside(QPoint(0, 0), window_->size());
    for (QWidget* w : {static_cast<QWidget*>(deviceCombo()), static_cast<QWidget*>(actionBtn()),
                       static_cast<QWidget*>(clearProfilesBtn()), static_cast<QWidget*>(feedCutBtn()),
                       static_cast<QWidget*>(printZBtn()), static_cast<QWidget*>(logText())}) {
        // The widget's window-relative rectangle; a right or bottom edge past 400 or 600 fails the
        // containment check.
        const QRect r(w->mapTo(window_.get(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(inside.contains(r)) << w->metaObject()->className() << " at " << r.x() << "," << r.y() << " "
                                        << r.width() << "x" << r.height();
    }
}

}  // namespace
}  // namespace ts::gui
