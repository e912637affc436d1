#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "gui/tests/window_fixture.h"

namespace ts::gui {
namespace {

// The key column: W characters, W measured in UTF-8 bytes of the longest key.
std::string row(const std::string& key, size_t width, const std::string& value) {
    size_t chars = 0;
    for (unsigned char c : key) chars += (c & 0xC0) != 0x80;
    return key + std::string(width - chars, ' ') + " : " + value;
}

class InfoTab : public WindowTest {
protected:
    void refresh() {
        infoText()->clear();
        refreshBtn()->click();
        ASSERT_TRUE(waitFor([&] { return idleConnected(); }));
    }
};

TEST_F(InfoTab, SummaryFollowsShiftAndUnsentDocuments) {
    connectTo(target());
    auto lines = textLines(infoText());
    ASSERT_EQ(lines.size(), 13u) << logged();
    EXPECT_EQ(lines[0], row("Модель ККТ", 35, "Orvek-01Ф"));
    EXPECT_EQ(lines[1], row("Заводской номер", 35, "0493001234"));
    EXPECT_EQ(lines[12], row("Неотправленных ФД", 35, "0"));
    const std::string closedShift = lines[11];
    EXPECT_NE(closedShift.find(" : №"), std::string::npos);
    EXPECT_NE(closedShift.find("(Закрыта)"), std::string::npos);

    ASSERT_FALSE(side().OpenShift("Тест"));  // its own document waits for the OFD too
    register_.addUnsentDocuments(2);
    ASSERT_EQ(register_.state().unsent.size(), 3u);
    refresh();
    lines = textLines(infoText());
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_NE(lines[11].find("(Открыта)"), std::string::npos) << lines[11];
    const std::string unsent = row("Неотправленных ФД", 35, "3 (Первый: №");
    EXPECT_EQ(lines[12].rfind(unsent, 0), 0u) << lines[12];
    EXPECT_EQ(ofdCountLabel()->text().toStdString(), "ОФД: 3");
}

TEST_F(InfoTab, FailedQueriesGiveTheErrorForms) {
    connectTo(target());

    register_.failCommands("<GET INFO='0'", 1);
    refresh();
    const auto lines = textLines(infoText());
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[11], row("Смена", 33, "Ошибка получения статуса"));

    register_.failCommands("<GET REG", 1);
    refresh();
    const std::string text = infoText()->toPlainText().toStdString();
    EXPECT_EQ(text.rfind("ОШИБКА ПОЛУЧЕНИЯ ДАННЫХ:\n", 0), 0u) << text;
    EXPECT_GT(text.size(), std::string("ОШИБКА ПОЛУЧЕНИЯ ДАННЫХ:\n").size());
}

TEST_F(InfoTab, ZReportAsksAndNoSendsNothing) {
    connectTo(target());
    ASSERT_FALSE(side().OpenShift("Тест"));
    refresh();

    dialogs_->answer(false);
    printZBtn()->click();
    ASSERT_EQ(dialogs_->shown().size(), 1u);
    EXPECT_EQ(dialogs_->shown()[0].title, "Подтверждение");
    EXPECT_EQ(dialogs_->shown()[0].text, "Закрыть смену?");
    EXPECT_EQ(dialogs_->shown()[0].icon, DialogIcon::None);
    EXPECT_TRUE(dialogs_->shown()[0].question);
    settle();
    EXPECT_EQ(count("<Do SHIFT='CLOSE'/>"), 0u);
    EXPECT_TRUE(register_.state().shift.open);

    dialogs_->answer(true);
    const size_t printsBefore = count("<PRINT/>");
    printZBtn()->click();
    ASSERT_TRUE(waitFor([&] {
        return count("<PRINT/>") > printsBefore && idleConnected() &&
               infoText()->toPlainText().contains(QString::fromUtf8("(Закрыта)"));
    }));
    EXPECT_EQ(count("<Do SHIFT='CLOSE'/>"), 1u);
    EXPECT_FALSE(register_.state().shift.open);
}

TEST_F(InfoTab, QuickOperationsSendTheirCommands) {
    connectTo(target());
    feedCutBtn()->click();
    ASSERT_TRUE(waitFor([&] { return count("<CUT/>") == 1; }));
    const auto c = commands();
    const auto feed = std::find(c.begin(), c.end(), "<FEED N='5'/>");
    ASSERT_NE(feed, c.end());
    EXPECT_LT(feed - c.begin(), std::find(c.begin(), c.end(), "<CUT/>") - c.begin());
    ASSERT_TRUE(waitFor([&] { return logHas("Прогон и отрезка выполнены"); })) << logged();

    printXBtn()->click();
    ASSERT_TRUE(waitFor([&] { return logHas("X-отчёт напечатан"); })) << logged();
    EXPECT_EQ(count("<MAKE REPORT='X'/>"), 1u);

    register_.failCommands("<MAKE REPORT", 1);
    printXBtn()->click();
    ASSERT_TRUE(waitFor([&] { return logHas("Ошибка X-отчёта: "); })) << logged();
    EXPECT_FALSE(logHas("Error"));
}

TEST_F(InfoTab, PowerIndicatorTurnsRedAfterARestartAndGreenWhenTheFlagIsBack) {
    connectTo(target());
    const auto colour = [&] { return powerIndicator()->palette().color(QPalette::WindowText); };
    EXPECT_EQ(colour(), QColor(0, 200, 0));

    register_.powerLoss();
    ASSERT_TRUE(waitFor([&] { return powerIndicator()->text() == QString::fromUtf8("○"); }));
    EXPECT_EQ(colour(), QColor(255, 0, 0));
    EXPECT_EQ(powerIndicator()->toolTip().toStdString(), "ВНИМАНИЕ: Произошла перезагрузка ККТ!");

    ASSERT_FALSE(window_->context().currentDriver()->SetPowerFlag(1));
    ASSERT_TRUE(waitFor([&] { return powerIndicator()->text() == QString::fromUtf8("⦿"); }));
    EXPECT_EQ(colour(), QColor(0, 200, 0));
    EXPECT_EQ(powerIndicator()->toolTip().toStdString(), "Питание в норме");
}

// The check's line under the summary: the worst level and the first finding
// at it, how many more, the whole list in its tooltip; the summary itself
// stays as it was.
TEST_F(InfoTab, HealthLineShowsTheWorstLevelAndListsEveryFinding) {
    register_.setFnFlags(0x1);
    register_.setFnDaysLeft(3);
    connectTo(target());
    QLabel* line = named<QLabel>(*window_, "healthLine");
    const auto colour = [&] { return line->palette().color(QPalette::WindowText); };
    const auto checked = [&] { return line->text().startsWith(QString::fromUtf8("Проверка ККТ: ")); };
    ASSERT_TRUE(waitFor(checked)) << line->text().toStdString();

    // Registered nowhere, an FN ending in three days asking to be replaced.
    const std::string text = line->text().toStdString();
    EXPECT_EQ(text.rfind("Проверка ККТ: тревога — Срок действия ФН до ", 0), 0u) << text;
    EXPECT_TRUE(text.ends_with(" (3 дн.); ещё 2 замечания")) << text;
    EXPECT_EQ(colour(), QColor(255, 0, 0));
    const std::string tip = line->toolTip().toStdString();
    for (const char* finding : {"тревога: Срок действия ФН до ", "внимание: Фаза ФН: Готов к фискализации (1)",
                                "тревога: Срочная замена ФН (0x1)", "норма: Смена №0 закрыта (0)",
                                // the simulator starts with the flag at 0: the connect found a restart
                                "норма: ККТ перезагружалась с момента прошлой проверки (0 при подключении)"}) {
        EXPECT_NE(tip.find(finding), std::string::npos) << finding << " in\n" << tip;
    }
    EXPECT_EQ(std::count(tip.begin(), tip.end(), '\n'), 6) << tip;
    EXPECT_EQ(line->accessibleName(), line->text());
    EXPECT_EQ(line->accessibleDescription(), line->toolTip());

    // Between the summary and the quick operations.
    const auto top = [&](QWidget* w) { return w->mapTo(window_.get(), QPoint(0, 0)).y(); };
    EXPECT_GE(top(line), top(infoText()) + infoText()->height());
    EXPECT_LE(top(line) + line->height(), top(printXBtn()));

    // The summary is the information tab's own, untouched.
    const auto lines = textLines(infoText());
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], row("Модель ККТ", 35, "Orvek-01Ф"));
    EXPECT_EQ(lines[12], row("Неотправленных ФД", 35, "0"));

    // Put right and registered: "Обновить данные" checks again.
    register_.setFnFlags(0);
    register_.setFnDaysLeft(400);
    ASSERT_FALSE(register_.fiscalize());
    refreshBtn()->click();
    ASSERT_TRUE(waitFor([&] { return line->text() == QString::fromUtf8("Проверка ККТ: норма (проверок: 7)"); }))
        << line->text().toStdString();
    EXPECT_EQ(colour(), QColor(0, 128, 0));
    // The restart found on connect was told once; the flag the connect set is what the check reads now.
    EXPECT_NE(line->toolTip().toStdString().find("норма: Флаг питания установлен (1)"), std::string::npos)
        << line->toolTip().toStdString();
    EXPECT_FALSE(line->toolTip().contains(QString::fromUtf8("перезагружалась")));
}

// A register in service whose documents wait for the OFD and whose shift has
// run for 21 hours: the line says the first of the warnings, in the
// engineer's words, and that one more is in the list.
TEST_F(InfoTab, HealthLineSaysTheFindingAndTheShiftsHours) {
    ASSERT_FALSE(register_.fiscalize());
    register_.ageOpenShift(21);
    register_.addUnsentDocuments(2);
    register_.ageOldestUnsent(24);
    ASSERT_EQ(register_.state().unsent.size(), 4u);
    connectTo(target());
    QLabel* line = named<QLabel>(*window_, "healthLine");
    ASSERT_TRUE(waitFor([&] { return line->text().startsWith(QString::fromUtf8("Проверка ККТ: ")); }))
        << line->text().toStdString();

    // "Проверка ККТ: внимание — Не переданы в ОФД: 4, первый от 22.11 (24 дн.); ещё 1 замечание"
    const std::string text = line->text().toStdString();
    const std::string head = "Проверка ККТ: внимание — Не переданы в ОФД: 4, первый от ";
    const std::string tail = " (24 дн.); ещё 1 замечание";
    ASSERT_EQ(text.size(), head.size() + 5 + tail.size()) << text;
    EXPECT_EQ(text.rfind(head, 0), 0u) << text;
    EXPECT_TRUE(text.ends_with(tail)) << text;
    EXPECT_EQ(text[head.size() + 2], '.') << text;  // the day and month, "22.11"
    EXPECT_EQ(line->palette().color(QPalette::WindowText), QColor(204, 102, 0));
    const std::string shiftNumber = std::to_string(register_.state().shift.number);
    EXPECT_NE(line->toolTip().toStdString().find("внимание: Смена №" + shiftNumber + " открыта (21 ч 0 мин)"),
              std::string::npos)
        << line->toolTip().toStdString();
}

// The Z report closes the shift in the program's cashier's name, says in the
// log and in a box which shift and document it made, and refreshes the
// summary; a shift that cannot be closed is an "Ошибка" box and a line that
// no document was made.
TEST_F(InfoTab, ZReportLogsTheClosedShiftOrShowsItsError) {
    connectTo(target());
    ASSERT_FALSE(side().OpenShift("Тест"));
    refresh();
    const int64_t shift = register_.state().shift.number;

    const size_t first = commands().size();
    printZBtn()->click();
    ASSERT_TRUE(waitFor([&] { return idleConnected() && !register_.state().shift.open; })) << logged();
    const int64_t document = register_.state().fn.lastFd;
    const std::string made = "смена №" + std::to_string(shift) + " закрыта, ФД " + std::to_string(document) + ", ФП ";
    ASSERT_TRUE(waitFor([&] { return logHas("ККТ 0493001234: " + made); })) << logged();
    ASSERT_TRUE(waitFor([&] { return infoText()->toPlainText().contains(QString::fromUtf8("(Закрыта)")); }));
    bool cashierSet = false;
    for (const std::string& cmd : loopback_.commandsSince(first)) {
        cashierSet = cashierSet || cmd.find("Администратор") != std::string::npos;
        EXPECT_EQ(cmd.find("Admin"), std::string::npos) << cmd;
    }
    EXPECT_TRUE(cashierSet);
    ASSERT_EQ(dialogs_->shown().size(), 2u) << "the question and the outcome";
    EXPECT_EQ(dialogs_->last().title, "Успех");
    EXPECT_EQ(dialogs_->last().text.rfind("Смена закрыта.\nСмена: " + std::to_string(shift) + "\nФД: " +
                                              std::to_string(document) + "\nФП: ",
                                          0),
              0u)
        << dialogs_->last().text;

    // The shift is closed now: closing it again fails, and says so.
    const std::string before = logged();
    printZBtn()->click();
    ASSERT_TRUE(waitFor([&] { return idleConnected() && dialogs_->shown().size() == 4u; })) << logged();
    EXPECT_EQ(dialogs_->last().title, "Ошибка");
    EXPECT_FALSE(dialogs_->last().text.empty());
    EXPECT_FALSE(dialogs_->last().question);
    EXPECT_EQ(logged().find("закрыта, ФД", before.size()), std::string::npos);
    EXPECT_NE(logged().find("ККТ 0493001234: документ не сделан: ", before.size()), std::string::npos) << logged();
    EXPECT_FALSE(logHas("Error"));
}

// A second click while the Z report runs is refused with a line in the log:
// one shift closing, one document.
TEST_F(InfoTab, ZReportTwiceClosesTheShiftOnce) {
    connectTo(target());
    ASSERT_FALSE(side().OpenShift("Тест"));
    refresh();
    printZBtn()->click();
    printZBtn()->click();
    ASSERT_TRUE(waitFor([&] { return idleConnected() && logHas("закрыта, ФД"); })) << logged();
    EXPECT_TRUE(logHas("Операция «Z-отчёт» ещё выполняется: «Z-отчёт» не начата."));
    EXPECT_EQ(count("<Do SHIFT='CLOSE'/>"), 1u);
    ASSERT_EQ(dialogs_->shown().size(), 2u) << "one question, one outcome";
    EXPECT_TRUE(dialogs_->shown()[0].question);
}

// The page shows only the register connected now: cleared when it goes,
// and filled again by the next one.
TEST_F(InfoTab, TextAndHealthLineFollowTheConnection) {
    connectTo(target());
    auto* health = named<QLabel>(*window_, "healthLine");
    ASSERT_TRUE(waitFor([&] { return health->text().contains(QString::fromUtf8("Проверка ККТ:")); }));
    actionBtn()->click();  // "Отключить"
    EXPECT_TRUE(infoText()->toPlainText().isEmpty());
    EXPECT_TRUE(health->text().isEmpty());
    EXPECT_TRUE(health->toolTip().isEmpty());

    // A refresh of the register before, still under way, shows nothing.
    connectTo(target());
    faults_.setDelay(std::chrono::milliseconds(200));
    refreshBtn()->click();
    actionBtn()->click();
    settle();
    faults_.clear();
    EXPECT_TRUE(infoText()->toPlainText().isEmpty());
    EXPECT_TRUE(health->text().isEmpty());

    connectTo(target());
    EXPECT_EQ(textLines(infoText()).size(), 13u);
}

// A refresh without a device does nothing; the four operations say that
// nothing is connected (the Z report before its question).
TEST_F(InfoTab, NothingHappensWithoutADevice) {
    refreshBtn()->click();
    EXPECT_TRUE(dialogs_->shown().empty());
    printXBtn()->click();
    printCopyBtn()->click();
    printZBtn()->click();
    feedCutBtn()->click();
    settle();
    EXPECT_TRUE(infoText()->toPlainText().isEmpty());
    ASSERT_EQ(dialogs_->shown().size(), 4u);
    for (const auto& shown : dialogs_->shown()) {
        EXPECT_EQ(shown.title, "Ошибка");
        EXPECT_EQ(shown.text, "Нет подключения к ККТ");
    }
    EXPECT_TRUE(commands().empty());
}

}  // namespace
}  // namespace ts::gui
