/*
 * Runs an OFD connection check on the device and shows its result in a modal dialog. RunOfdCheck
 * hands app::checkOfdRoad to the context's device runner, then logs the verdict and opens the
 * dialog from the result callback. The dialog shows a coloured verdict and one table row per check
 * step, and can copy the report's ticket text. When documents wait for a relay, a send button is
 * shown; accepting the dialog with it calls the sendAll callback after the dialog closes.
 */
#include "gui/registration/ofd_check_dialog.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "gui/registration/ofd_send_all_run.h"
#include "gui/widgets/dialog_buttons.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/text_style.h"
#include "gui/window/window_context.h"

namespace ts::gui {
namespace {

constexpr int kWidth = 860;
constexpr int kHeight = 460;

struct LevelLook {
    app::RoadLevel level;
    QColor colour;
};

const LevelLook kLevelLooks[] = {
    {app::RoadLevel::Ok, QColor(0, 128, 0)},
    {app::RoadLevel::Warning, QColor(190, 110, 0)},
    {app::RoadLevel::Fault, QColor(200, 0, 0)},
};

// Any level not in kLevelLooks falls back to black.
QColor colourOf(app::RoadLevel level) {
    for (const LevelLook& l : kLevelLooks) {
        if (l.level == level) return l.colour;
    }
    return Qt::black;
}

// One row per step: level (coloured), what, the figure seen, the sentence.
QTableWidget* stepTable(const app::OfdCheckReport& report) {
    // One table row per report row, in report order.
    auto* table = new QTableWidget(static_cast<int>(report.rows.size()), 4);
    table->setObjectName("ofdCheckRows");
    table->setAccessibleName(qs("Шаги проверки"));
    table->setHorizontalHeaderLabels({qs("Уровень"), qs("Шаг"),
                                      qs("Что видно"), qs("Причина и что делать")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setWordWrap(true);
    table->verticalHeader()->hide();
    // The level and step columns fit their text, the figure column starts at 200 and can be
    // dragged, and the last column stretches to fill the dialog.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Interactive);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(2, 200);
    for (int i = 0; i < table->rowCount(); ++i) {
        const app::RoadRow& r = report.rows[static_cast<size_t>(i)];
        // The order matches the header labels; the tooltip repeats each cell in case it is cut
        // off.
        const std::string cells[] = {app::roadLevelText(r.level), r.what, r.figure, r.text};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(qs(cells[c]));
            item->setToolTip(qs(cells[c]));
            if (c == 0) {
                item->setForeground(colourOf(r.level));
                QFont bold = item->font();
                // Only Warning and Fault levels are shown bold.
                bold.setBold(r.level != app::RoadLevel::Ok);
                item->setFont(bold);
            }
            table->setItem(i, c, item);
        }
    }
    // Run after every item is set, so each row is as tall as its wrapped text.
    table->resizeRowsToContents();
    return table;
}

}  // namespace

void ShowOfdCheckDialog(QWidget* owner, const app::OfdCheckReport& report, const std::function<void()>& sendAll) {
    // Modal on the stack: exec blocks, and the widgets parented to the dialog go with it on
    // return.
    QDialog dialog(owner);
    dialog.setObjectName("ofdCheckDialog");
    dialog.setWindowTitle(qs(kOfdCheckTitle));
    dialog.resize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(&dialog);

    const app::RoadRow* broken = report.breakdown();
    auto* verdict = new QLabel(qs("Вывод: ") + qs(report.verdict()));
    verdict->setObjectName("ofdCheckVerdict");
    verdict->setAccessibleName(verdict->text());
    verdict->setAccessibleDescription(qs("Вывод проверки"));
    verdict->setWordWrap(true);
    verdict->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setBold(verdict);
    // The verdict is red when the report names a breakdown row and green otherwise, even when some
    // steps are warnings.
    setTextColour(verdict, colourOf(broken == nullptr ? app::RoadLevel::Ok : app::RoadLevel::Fault));
    layout->addWidget(verdict);
    layout->addWidget(stepTable(report), 1);

    // Sending sits apart at the left, shown only when documents wait for a relay.
    auto* send = new QPushButton(qs("Отправить в ОФД"));
    send->setObjectName("sendAllBtn");
    send->setToolTip(qs("Отправить все неотправленные документы в ОФД через этот компьютер"));
    send->setVisible(report.waitsForRelay);
    // The returned buttons follow the order of the list given.
    const ButtonRow row = addButtonRow(layout, {{"Копировать", "copyBtn"}, {"Закрыть", "closeBtn"}}, send);
    QPushButton* copy = row.buttons[0];
    QPushButton* close = row.buttons[1];
    // Made the default only when it is visible, so Enter then sends.
    if (report.waitsForRelay) send->setDefault(true);

    // The ticket text is built once and copied into the copy handler.
    const std::string ticket = report.ticketText();
    // A missing clipboard is not worth a message: the text stays in view.
    QObject::connect(copy, &QPushButton::clicked, &dialog, [ticket] {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(qs(ticket));
    });
    // Send closes the dialog as accepted; Close, like closing the window, rejects it.
    QObject::connect(send, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    // sendAll runs only on acceptance and only when a callback was given, after exec has returned.
    if (dialog.exec() == QDialog::Accepted && sendAll) sendAll();
}

void RunOfdCheck(WindowContext& ctx, QWidget* owner) {
    // The callback keeps references to ctx and owner, so both must outlive the check until its
    // result arrives.
    const bool started = ctx.runOnDevice([](driver::Driver& device) { return app::checkOfdRoad(device); },
                                         [&ctx, owner](const app::OfdCheckReport& report) {
                                             // The verdict fills the %s placeholder.
                                             ctx.log("Проверка связи с ОФД: %s", report.verdict());
                                             ShowOfdCheckDialog(owner, report,
                                                                [&ctx, owner] { SendAllToOfd(ctx, owner); });
                                         });
    // It may take the connect and answer time-outs: say that it runs.
    if (started) ctx.log("Проверка связи с ОФД...");
}

}  // namespace ts::gui
