/*
 * Builds the info page: a read-only summary of the register, a coloured health line with an
 * optional OFD check button, and four print buttons. refreshInfo shows a loading state, reads the
 * summary and health check on the device through ctx_, and fills the page from the result.
 * followConnection blanks the page whenever the connection changes. Quick prints only log their
 * outcome through runQuick. The Z report needs a fiscal start and a confirmation, then refreshes
 * the summary.
 */
#include "gui/info/info_tab.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "app/health/health_line.h"
#include "app/info_rows.h"
#include "app/fiscal/fiscal_operations.h"
#include "app/service/service_clock.h"
#include "gui/registration/ofd_check_dialog.h"
#include "gui/widgets/layout_helpers.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/text_style.h"
#include "gui/window/fiscal_run.h"
#include "gui/window/fonts.h"
#include "gui/window/log.h"
#include "gui/window/window_context.h"

namespace ts::gui {
namespace {

constexpr int kInfoTextMaxHeight = 400;
// Lines fed before the cut in onFeedAndCut.
constexpr int64_t kFeedLines = 5;
// Placeholder shown while a refresh runs; showsSummary treats it like an empty view.
const char* const kLoading = "Загрузка данных...";

// The summary's lines end in CR LF; the text view wants plain line feeds.
QString displayText(const std::string& text) {
    QString shown = qs(text);
    shown.replace("\r\n", "\n");
    return shown;
}

// Puts the same text and details into the label, its tooltip and its accessible name and
// description, so screen readers also get the findings.
void showHealth(QLabel* line, const QString& text, const QString& details, const QColor& colour) {
    line->setText(text);
    line->setToolTip(details);
    line->setAccessibleName(text);
    line->setAccessibleDescription(details);
    setTextColour(line, colour);
}

QPushButton* button(const char* caption, const char* name) {
    auto* b = new QPushButton(qs(caption));
    b->setObjectName(name);
    return b;
}

}  // namespace

InfoTab::InfoTab(WindowContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    auto* layout = new QVBoxLayout(this);
    setMargins(layout, 6, 5);

    QPushButton* refreshBtn = button("Обновить данные", "refreshBtn");
    layout->addWidget(refreshBtn);

    infoText_ = new QPlainTextEdit;
    infoText_->setObjectName("infoText");
    infoText_->setAccessibleName(qs("Информация"));
    infoText_->setReadOnly(true);
    infoText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    infoText_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    infoText_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    infoText_->setFont(infoTextFont());
    infoText_->setMaximumHeight(kInfoTextMaxHeight);
    layout->addWidget(infoText_, 1);

    healthLine_ = new QLabel;
    healthLine_->setObjectName("healthLine");
    healthLine_->setAccessibleName(qs("Проверка ККТ"));
    // Documents that do not leave: the road check says why.
    ofdCheckBtn_ = button("Проверить связь с ОФД", "healthOfdCheckBtn");
    ofdCheckBtn_->hide();
    connect(ofdCheckBtn_, &QPushButton::clicked, this, [this] { RunOfdCheck(ctx_, this); });
    auto* healthRow = new QHBoxLayout;
    healthRow->addWidget(healthLine_, 1);
    healthRow->addWidget(ofdCheckBtn_);
    layout->addLayout(healthRow);

    // Each row pairs a caption and object name with the member handler its button calls.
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
    // The count of 4 matches the rows of the operations table.
    for (int i = 0; i < 4; ++i) {
        QPushButton* b = button(operations[i].caption, operations[i].name);
        b->setMinimumWidth(120);
        // Four columns of 120 do not fit in 400 pixels: two rows of two.
        grid->addWidget(b, i / 2, i % 2);
        // The member-function pointer is captured by value and called on this tab.
        connect(b, &QPushButton::clicked, this, [this, handler = operations[i].handler] { (this->*handler)(); });
    }
    centred->addStretch();
    centred->addLayout(grid);
    centred->addStretch();
    layout->addLayout(centred);

    connect(refreshBtn, &QPushButton::clicked, this, [this] { refreshInfo(); });
}

// True only when real summary text is shown: not empty and not the loading placeholder.
bool InfoTab::showsSummary() const {
    const QString text = infoText_->toPlainText();
    return !text.isEmpty() && text != qs(kLoading);
}

void InfoTab::followConnection(bool connected) {
    // Nothing of the register before stays on the page; a register just
    // connected is read once identified (refreshInfo from the connection bar).
    (void)connected;
    infoText_->clear();
    // The health line returns to the tab's own text colour, dropping any colour a finding set.
    showHealth(healthLine_, {}, {}, textColour(this));
    ofdCheckBtn_->hide();
}

namespace {

// What one refresh read: the summary, then the health check.
struct Refreshed {
    app::InfoText info;
    app::HealthReport health;
};

}  // namespace

// Returns at once without a device session. The placeholder is posted through ctx_ for that
// session, and the read runs through ctx_.runOn, whose second lambda fills the page from the
// result.
void InfoTab::refreshInfo() {
    const DeviceSession session = ctx_.currentDevice();
    if (!session) return;
    ctx_.postIfCurrent(session, [this] {
        infoText_->setPlainText(qs(kLoading));
        showHealth(healthLine_, qs(app::kHealthLineChecking), {}, textColour(this));
    });
    ctx_.runOn(
        session,
        [this, session](driver::Driver& device) {
            // The summary is read first and the health check second, in the order Refreshed lists
            // them.
            Refreshed r{app::readInfoText(device), {}};
            r.health = app::checkHealth(device, app::pcWallTime, ctx_.takeRestartOnConnect(session));
            return r;
        },
        [this](const Refreshed& r) {
            infoText_->setPlainText(displayText(r.info.text));
            // The count is passed on only when the summary yielded one; otherwise the count shown
            // stays as it was.
            if (r.info.unsentDocs) ctx_.setOfdCount(*r.info.unsentDocs);
            // The line's colour follows the level of the worst finding.
            const app::Rgb c = app::healthLevelColour(r.health.worst());
            showHealth(healthLine_, qs(app::healthLineText(r.health)),
                       qs(app::healthFindingsText(r.health)), QColor(c.r, c.g, c.b));
            // The OFD check button shows only while the "unsent" check has a level other than Ok,
            // and it hides again once that check passes.
            const bool unsentFinding = std::any_of(r.health.findings.begin(), r.health.findings.end(), [](const auto& f) {
                return f.check == "unsent" && f.level != app::HealthLevel::Ok;
            });
            ofdCheckBtn_->setVisible(unsentFinding);
        });
}

// Runs steps on the device, then logs either the failure text with the error or the done line
// unchanged.
void InfoTab::runQuick(const char* failure, const char* done, std::function<Error(driver::Driver&)> steps) {
    ctx_.runOnDevice(std::move(steps), [failure, done](const Error& err) {
        if (err) {
            logMsg("%s: %v", failure, err);
        } else {
            logUnchanged(done);
        }
    });
}

void InfoTab::onPrintX() {
    runQuick("Ошибка X-отчёта", "X-отчёт напечатан", [](driver::Driver& d) { return d.PrintXReport(); });
}

void InfoTab::onPrintCopy() {
    runQuick("Ошибка печати копии документа", "Копия последнего документа напечатана",
             [](driver::Driver& d) { return d.PrintLastDocument(); });
}

void InfoTab::onFeedAndCut() {
    runQuick("Ошибка прогона/отрезки", "Прогон и отрезка выполнены", [](driver::Driver& d) {
        // Cut runs only if Feed succeeded, so the first error is the one logged.
        if (Error err = d.Feed(kFeedLines)) return err;
        return d.Cut();
    });
}

// Stops if beginFiscal refuses or the user declines, in which case start is dropped unused;
// otherwise start is moved into runFiscal with the shift closing.
void InfoTab::onPrintZ() {
    FiscalStart start = beginFiscal(ctx_, app::FiscalOperation::ShiftClosing);
    if (!start) return;
    if (!ctx_.dialogs().askYesNo("Подтверждение", "Закрыть смену?", DialogIcon::None)) return;
    // The summary shows the closed shift once the outcome is told.
    runFiscal(
        ctx_, std::move(start), [](driver::Driver& d) { return app::runShiftClosing(d); },
        [this](const app::ShiftClosingOutcome&) { refreshInfo(); });
}

}  // namespace ts::gui
