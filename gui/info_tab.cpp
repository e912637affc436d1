/*
 * Builds the information page and runs its device work off the window thread. The page has a
 * refresh button, a read-only summary, a health line and a two-by-two grid of quick printer
 * operations. Each action takes the current driver from the WindowContext and returns at once when
 * there is none. Device calls run in a task started by ctx_.runTask. refreshInfo sends its widget
 * changes back through ctx_.post: first a loading text and a checking line, then the summary read
 * by the task, then the health check's result.
 */
#include "gui/info_tab.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <thread>

#include "app/health_line.h"
#include "app/info_rows.h"
#include "app/service_clock.h"
#include "gui/fonts.h"
#include "gui/log.h"
#include "gui/window_context.h"

namespace ts::gui {
namespace {

constexpr int kInfoTextMaxHeight = 400;
// showsSummary compares the text with this exact string, so it must stay the same text that
// refreshInfo posts while the read is running.
const char* const kLoading = "Загрузка данных...";

// The summary's lines end in CR LF; the text view wants plain line feeds.
QString displayText(const std::string& text) {
    QString shown = QString::fromStdString(text);
    // Every CR LF pair becomes one line feed, so "A\r\nB" shows as "A\nB"; a lone CR is left in
    // place.
    shown.replace("\r\n", "\n");
    return shown;
}

// The tooltip and the accessible description carry the same finding list, and the accessible name
// the same text. The palette is copied, changed and set back whole because a label takes only a
// full palette.
void showHealth(QLabel* line, const QString& text, const QString& details, const QColor& colour) {
    line->setText(text);
    line->setToolTip(details);
    line->setAccessibleName(text);
    line->setAccessibleDescription(details);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, colour);
    line->setPalette(palette);
}

// The object name lets code find the button with findChild.
QPushButton* button(const char* caption, const char* name) {
    auto* b = new QPushButton(QString::fromUtf8(caption));
    b->setObjectName(name);
    return b;
}

}  // namespace

InfoTab::InfoTab(WindowContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(5);

    QPushButton* refreshBtn = button("Обновить данные", "refreshBtn");
    layout->addWidget(refreshBtn);

    infoText_ = new QPlainTextEdit;
    infoText_->setObjectName("infoText");
    infoText_->setAccessibleName(QString::fromUtf8("Информация"));
    infoText_->setReadOnly(true);
    infoText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    infoText_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    infoText_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    infoText_->setFont(infoTextFont());
    infoText_->setMaximumHeight(kInfoTextMaxHeight);
    layout->addWidget(infoText_, 1);

    healthLine_ = new QLabel;
    healthLine_->setObjectName("healthLine");
    healthLine_->setAccessibleName(QString::fromUtf8("Проверка ККТ"));
    layout->addWidget(healthLine_);

    // One row per quick operation: caption, object name and the member handler the button calls,
    // so the loop below builds every button alike.
    struct Operation {
        const char* caption;
        const char* name;
        void (InfoTab::*handler)();
    } const operations[] = {
        {"X-Отчет", "printXBtn", &InfoTab::onPrintX},
        {"Копия док.", "printCopyBtn", &InfoTab::onPrintCopy},
        {"Z-Отчет", "printZBtn", &InfoTab::onPrintZ},
        {"Прогон/Отрезка", "feedCutBtn", &InfoTab::onFeedAndCut},
    };
    auto* centred = new QHBoxLayout;
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    // The bound 4 must match the number of rows in operations.
    for (int i = 0; i < 4; ++i) {
        QPushButton* b = button(operations[i].caption, operations[i].name);
        b->setMinimumWidth(120);
        // Four columns of 120 do not fit in 400 pixels: two rows of two.
        grid->addWidget(b, i / 2, i % 2);
        // The member pointer is captured by value and called on this through ->*. The clicked
        // signal's checked argument is dropped.
        connect(b, &QPushButton::clicked, this, [this, handler = operations[i].handler] { (this->*handler)(); });
    }
    centred->addStretch();
    centred->addLayout(grid);
    centred->addStretch();
    layout->addLayout(centred);

    connect(refreshBtn, &QPushButton::clicked, this, [this] { refreshInfo(); });
}

// False while the text is empty (never refreshed) or shows the loading text. Any other text,
// including an error from the read, counts as a summary.
bool InfoTab::showsSummary() const {
    const QString text = infoText_->toPlainText();
    return !text.isEmpty() && text != QString::fromUtf8(kLoading);
}

void InfoTab::followConnection(bool connected) { (void)connected; }

void InfoTab::refreshInfo() {
    // The task keeps this shared_ptr, so a disconnect during the read does not destroy the driver
    // while it is in use.
    std::shared_ptr<driver::Driver> device = ctx_.currentDriver();
    if (!device) return;
    // The old summary and health line are replaced while the read runs. palette() gives the page's
    // ordinary text colour, so no level colour from the last check remains.
    ctx_.post([this] { infoText_->setPlainText(QString::fromUtf8(kLoading)); });
    ctx_.post([this] {
        showHealth(healthLine_, QString::fromUtf8(app::kHealthLineChecking), {}, palette().color(QPalette::WindowText));
    });
    ctx_.runTask([this, device] {
        const app::InfoText info = app::readInfoText(*device);
        // The text is copied into the closure because info lives only as long as the task.
        ctx_.post([this, text = info.text] { infoText_->setPlainText(displayText(text)); });
        // The count reaches the context only when the read produced one.
        if (info.unsentDocs) ctx_.setOfdCount(*info.unsentDocs);

        // The health check gets the PC's wall clock as its time source.
        const app::HealthReport health = app::checkHealth(*device, app::pcWallTime);
        // Only plain r, g and b values cross to the window thread; the QColor is built there.
        const app::Rgb c = app::healthLevelColour(health.worst());
        ctx_.post([this, text = app::healthLineText(health), details = app::healthFindingsText(health), c] {
            showHealth(healthLine_, QString::fromStdString(text), QString::fromStdString(details), QColor(c.r, c.g, c.b));
        });
    });
}

void InfoTab::runOnDevice(std::function<void(driver::Driver&)> steps) {
    std::shared_ptr<driver::Driver> device = ctx_.currentDriver();
    if (!device) return;
    // The steps are moved into the task, which also holds the driver.
    ctx_.runTask([device, steps = std::move(steps)] { steps(*device); });
}

void InfoTab::onPrintX() {
    runOnDevice([](driver::Driver& d) {
        // Of the four operations, only the X report logs a failure; the others drop their errors.
        if (Error err = d.PrintXReport()) logMsg("Error X: %v", err);
    });
}

void InfoTab::onPrintCopy() {
    runOnDevice([](driver::Driver& d) { (void)d.PrintLastDocument(); });
}

void InfoTab::onPrintZ() {
    if (!ctx_.currentDriver()) return;
    // The question is asked before any task starts. A "no" leaves the shift as it is, and the
    // device check above keeps the question from appearing with nothing connected.
    if (!ctx_.dialogs().askYesNo("Подтверждение", "Закрыть смену?", DialogIcon::None)) return;
    runOnDevice([this](driver::Driver& d) {
        (void)d.CloseShift("Admin");
        // The half-second wait blocks only the task's thread, between closing the shift and
        // reprinting the last document.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        (void)d.PrintLastDocument();
        // refreshInfo may be called from any thread; here it starts a new task with the
        // then-current driver.
        refreshInfo();
    });
}

void InfoTab::onFeedAndCut() {
    // Feeds 5 and then cuts, ignoring the errors of both.
    runOnDevice([](driver::Driver& d) {
        (void)d.Feed(5);
        (void)d.Cut();
    });
}

}  // namespace ts::gui
