/*
 * Builds the log area as two alternative forms stacked in one vertical layout. The first is a
 * fixed-height group with the full read-only text and a save button whose menu holds two actions.
 * The second is a one-line bar with an expand button and an elided label of the latest line.
 * logExpanded_ decides which form is visible, and updateUIState is the only place that applies it.
 * showLine feeds both forms at once, so the bar already holds the latest line when the panel
 * collapses. The two menu actions are only forwarded as signals: the panel saves nothing itself.
 */
#include "gui/window/log_panel.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/widgets/accessible_names.h"
#include "gui/widgets/elided_label.h"
#include "gui/widgets/layout_helpers.h"
#include "gui/widgets/qt_text.h"

namespace ts::gui {
namespace {

// Used as both the minimum and the maximum height, so the group stays exactly this tall whatever
// the text holds; the main window's tab height limit is set against it.
constexpr int kLogGroupHeight = 150;
constexpr const char* kSaveTraceCaption = "Сохранить журнал обмена…";
constexpr const char* kSaveSupportCaption = "Сохранить для поддержки…";

// Both toggle buttons come from here with their object names. maxWidth keeps each one from
// widening in its row.
QPushButton* toggleButton(const char* caption, const char* name, int maxWidth) {
    auto* b = new QPushButton(qs(caption));
    b->setObjectName(name);
    b->setMaximumWidth(maxWidth);
    nameSymbolButton(b);
    return b;
}

}  // namespace

LogPanel::LogPanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    setMargins(layout, 0, 0);

    logGroup_ = new QGroupBox(qs("Лог"));
    logGroup_->setObjectName("logGroup");
    logGroup_->setMinimumHeight(kLogGroupHeight);
    logGroup_->setMaximumHeight(kLogGroupHeight);
    auto* groupLayout = new QVBoxLayout(logGroup_);
    setMargins(groupLayout, 0);
    auto* buttons = new QHBoxLayout;
    setMargins(buttons, 0);
    QPushButton* collapseLogBtn = toggleButton("🔽 Свернуть", "collapseLogBtn", 80);
    buttons->addWidget(collapseLogBtn);
    buttons->addStretch();
    // Both ways of saving behind one button: two buttons of their own would
    // take a row of the log's few lines in the narrow window.
    auto* saveBtn = new QPushButton(qs("Сохранить"));
    saveBtn->setObjectName("saveLogBtn");
    saveBtn->setAccessibleName(qs("Сохранить"));
    auto* saveMenu = new QMenu(saveBtn);
    QAction* saveTrace = saveMenu->addAction(qs(kSaveTraceCaption));
    saveTrace->setObjectName("saveTraceAction");
    QAction* saveSupport = saveMenu->addAction(qs(kSaveSupportCaption));
    saveSupport->setObjectName("saveSupportAction");
    saveBtn->setMenu(saveMenu);
    buttons->addWidget(saveBtn);
    groupLayout->addLayout(buttons);
    // Read-only and unwrapped, so each log line stays on one row and long ones are reached by
    // scrolling. Both scroll bars are always shown, so the visible area does not change as text
    // arrives.
    logText_ = new QPlainTextEdit;
    logText_->setObjectName("logText");
    logText_->setAccessibleName(qs("Лог"));
    logText_->setReadOnly(true);
    logText_->setLineWrapMode(QPlainTextEdit::NoWrap);
    logText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    logText_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    groupLayout->addWidget(logText_);
    layout->addWidget(logGroup_);

    logBar_ = new QWidget;
    logBar_->setObjectName("logBar");
    auto* bar = new QHBoxLayout(logBar_);
    setMargins(bar, QMargins(5, 2, 5, 2));
    QPushButton* expandLogBtn = toggleButton("🔼 Лог", "expandLogBtn", 60);
    // Shows "..." until the first line arrives. The stretch factor 1 lets it take the rest of the
    // bar beside the expand button, up to 550 pixels.
    lastLogLabel_ = new ElidedLabel("...");
    lastLogLabel_->setObjectName("lastLogLabel");
    lastLogLabel_->setMaximumWidth(550);
    bar->addWidget(expandLogBtn);
    bar->addWidget(lastLogLabel_, 1);
    layout->addWidget(logBar_);

    // Both buttons flip the same flag, so clicking either switches to the other form.
    connect(collapseLogBtn, &QPushButton::clicked, this, [this] { toggleLog(); });
    connect(expandLogBtn, &QPushButton::clicked, this, [this] { toggleLog(); });
    connect(saveTrace, &QAction::triggered, this, &LogPanel::saveTraceRequested);
    connect(saveSupport, &QAction::triggered, this, &LogPanel::saveSupportRequested);
    // Applies the initial state: logExpanded_ starts true, so the group is shown and the bar is
    // hidden.
    updateUIState();
}

// For example, stamp "09:05:07.042" and message "ready" become "[09:05:07.042] ready". That line
// is appended to the text and also set as the bar's full text, which the label elides to fit.
void LogPanel::showLine(const std::string& stamp, const std::string& message) {
    const QString line = qs("[" + stamp + "] " + message);
    logText_->appendPlainText(line);
    lastLogLabel_->setFullText(line);
}

// The whole text, bracketed stamps included; the window passes it to the support save.
std::string LogPanel::text() const { return logText_->toPlainText().toStdString(); }

void LogPanel::toggleLog() {
    logExpanded_ = !logExpanded_;
    // One layout pass for both changes.
    QWidget* top = window();
    // Updates of the top-level window are suspended while one form hides and the other shows, so
    // no frame with both forms, or neither, is painted.
    top->setUpdatesEnabled(false);
    updateUIState();
    top->setUpdatesEnabled(true);
}

void LogPanel::updateUIState() {
    // The group and the bar always take opposite visibility.
    logGroup_->setVisible(logExpanded_);
    logBar_->setVisible(!logExpanded_);
}

}  // namespace ts::gui
