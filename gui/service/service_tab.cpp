/*
 * Runs the service tab: it builds the page lazily on first show, wires the page's controls to
 * handlers, reads and writes the register's settings through the window context, and refreshes the
 * PC and device clocks once a second. Device work runs through ctx_.runOn; formGeneration_ and
 * readingConnection_ let a newer read, a write or a connection change make a pending read's result
 * be dropped. Edits reach the view model through serviceBinder_.submit, and recalcChanges derives
 * state_.pendingChanges, which choose the action button's caption and the bold labels. The
 * resetting_ flag keeps the change signals fired while the form is refilled from counting as
 * edits.
 */
#include "gui/service/service_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QWindow>

#include <utility>

#include "app/service/service_button.h"
#include "app/service/service_cliche.h"
#include "app/service/service_clock.h"
#include "app/service/settings_read.h"
#include "gui/service/archive_export_dialog.h"
#include "gui/service/diff_dialog.h"
#include "gui/service/document_dialog.h"
#include "gui/widgets/combo_items.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/text_style.h"
#include "gui/window/log.h"
#include "gui/service/service_models.h"
#include "gui/window/window_context.h"

namespace ts::gui {
namespace {

// Both clock timers fire at this period, so both clocks are refreshed once a second.
constexpr int kClockPeriodMs = 1000;
// The first read waits at most 20 checks of 100 ms each, that is 2 s, for the top-level window to
// get a native handle.
constexpr int kWindowChecks = 20;
constexpr int kWindowCheckMs = 100;
// Labels of settings the last read could not get.
const QColor kUnreadColour(128, 128, 128);


// The code of the chosen item, taken as text from the item's data; an empty combo (index -1) gives
// an empty code.
std::string comboCode(const QComboBox* combo) {
    return combo->currentIndex() >= 0 ? combo->currentData().toString().toStdString() : std::string();
}

}  // namespace

// The view model starts from the PC's wall time. The clocks start at once, but the controls are
// built only on the first show, so every method that touches controls_ checks it first.
ServiceTab::ServiceTab(WindowContext& ctx, QWidget* parent)
    : QWidget(parent),
      ctx_(ctx),
      serviceViewModel_(app::makeServiceViewModel(app::pcWallTime())) {
    setObjectName("serviceTab");
    startClocks();
    loadServiceInitial();
}

// The page is built before the base show so that its new children appear with it; a read that
// followConnection deferred while the tab was hidden runs now, once.
void ServiceTab::showEvent(QShowEvent* event) {
    ensureBuilt();
    QWidget::showEvent(event);
    if (readWhenShown_) {
        readWhenShown_ = false;
        onReadAllSettings();
    }
}

// Cancels any pending read, forgets the device's settings, logs how many pending changes were
// dropped, and refreshes the form. When connected, it reads at once if visible and otherwise on
// the next show; when disconnected, it cancels any deferred read.
void ServiceTab::followConnection(bool connected) {
    // The review shows the changes of the register it was opened for: the
    // page follows once it has closed.
    if (reviewOpen_) {
        // Only the latest state is kept; onWriteAllParameters replays it after the dialog closes.
        followAfterReview_ = connected;
        return;
    }
    // Done before the device is forgotten, so a read still running cannot refill the form with the
    // old register's settings.
    supersedeRead();
    const size_t dropped = app::forgetDevice(serviceViewModel_, state_, app::pcWallTime());
    if (const auto line = app::droppedChangesLogLine(connected, dropped)) logUnchanged(*line);
    showForm();
    readWhenShown_ = false;
    if (!connected) return;
    if (isVisible()) {
        onReadAllSettings();
    } else {
        readWhenShown_ = true;
    }
}

// Bumping the generation makes a running read's completion drop its result; clearing
// readingConnection_ lets a new read start even on the same connection.
void ServiceTab::supersedeRead() {
    ++formGeneration_;
    readingConnection_.reset();
}

// Refreshes everything shown from the model and state: table rows, form values, the line editor
// (disabled if no current row loads), the action button and the label highlights.
void ServiceTab::showForm() {
    // The cliche model exists only once the page is built, so it is null before the first show.
    if (clicheModel_ != nullptr) clicheModel_->rowsReset();
    resetForm();
    onClicheSelectionChanged();
    showButton(app::buttonAfterRecalc(state_));
    highlightLabels(state_.pendingChanges);
}

void ServiceTab::ensureBuilt() {
    if (controls_) return;
    buildControls();
}

void ServiceTab::buildControls() {
    // The table's model with it: its rows are the view model's items, shown only here.
    clicheModel_ = new ClicheModel(serviceViewModel_, state_, this);
    controls_ = buildServicePage(this, serviceViewModel_, serviceBinder_, clicheBinder_, clicheModel_);
    // Built inside a show: the new children are shown with the page.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->show();
    // These calls bring the fresh controls up to the state kept while they did not exist: values,
    // the button saved in button_, highlights and the device clock's colour.
    resetForm();
    wireControls();
    showButton(button_);
    highlightLabels(state_.pendingChanges);
    checkTimeDifference(serviceViewModel_.TargetTimeStr);
}

// Called after resetForm in buildControls, so filling the controls for the first time fires none
// of these handlers.
void ServiceTab::wireControls() {
    const ServiceControls& c = *controls_;
    connect(c.autoSyncCheck, &QCheckBox::toggled, this, [target = c.targetTimeEdit](bool on) {
        target->setReadOnly(on);
    });
    connect(c.syncTimeBtn, &QPushButton::clicked, this, [this] { onSyncTime(); });
    connect(c.techResetBtn, &QPushButton::clicked, this, [this] { onTechReset(); });
    connect(c.documentBtn, &QPushButton::clicked, this, [this] { ShowFnDocument(ctx_, window()); });
    connect(c.archiveExportBtn, &QPushButton::clicked, this, [this] { ExportArchive(ctx_, window()); });
    for (const auto& [button, operation] : c.oneClick) {
        // The operation pointer is copied into the lambda, and onOneClick receives the entry it
        // points to.
        connect(button, &QPushButton::clicked, this, [this, op = operation] { onOneClick(*op); });
    }
    connect(c.serviceActionButton, &QPushButton::clicked, this, [this] { onServiceAction(); });
    connect(c.ofdClientCombo, &QComboBox::currentIndexChanged, this, [this] { checkOfdClientChange(); });
    // Each control's own change signal triggers recalcChanges; a widget of any other type is left
    // unconnected.
    for (QWidget* w : c.recalcControls) {
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            connect(combo, &QComboBox::currentIndexChanged, this, [this] { recalcChanges(); });
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            connect(box, &QCheckBox::toggled, this, [this] { recalcChanges(); });
        } else if (auto* number = qobject_cast<QSpinBox*>(w)) {
            connect(number, &QSpinBox::valueChanged, this, [this] { recalcChanges(); });
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            connect(edit, &QLineEdit::textChanged, this, [this] { recalcChanges(); });
        }
    }
    connect(c.clicheTypeCombo, &QComboBox::currentIndexChanged, this, [this] { onClicheTypeSwitched(); });
    connect(c.clicheTable->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { onClicheSelectionChanged(); });
    // A row selected without moving the current one (by a screen reader) becomes current.
    connect(c.clicheTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [table = c.clicheTable](const QItemSelection& selected) {
                if (!selected.isEmpty() && selected.indexes().front().row() != table->currentIndex().row()) {
                    table->setCurrentIndex(selected.indexes().front());
                }
            });
    connect(c.applyClicheBtn, &QPushButton::clicked, this, [this] { onApplyClicheLine(); });
}

// The first read waits for the window to exist on screen; without a device it
// only resets the clock texts.
void ServiceTab::loadServiceInitial() {
    // The counter lives in a shared_ptr because the lambda is copied into the connection and must
    // keep its count between ticks.
    auto checks = std::make_shared<int>(0);
    auto* timer = new QTimer(this);
    timer->setInterval(kWindowCheckMs);
    connect(timer, &QTimer::timeout, this, [this, timer, checks] {
        // While the tab has no top-level parent, window() is the tab itself, which does not count
        // as ready.
        const bool ready = window()->windowHandle() != nullptr && window() != this;
        // If the window is still not ready at the 20th tick, checks reaches 20, the timer stops,
        // and no read is made.
        if (!ready && ++*checks < kWindowChecks) return;
        timer->stop();
        timer->deleteLater();
        // A register connected meanwhile has been read, or is being read, already.
        if (ready && !state_.initialSettings && !readingConnection_) onReadAllSettings();
    });
    timer->start();
}

// The null checks let a second call pass without creating second timers.
void ServiceTab::startClocks() {
    if (pcClockTicker_ == nullptr) {
        pcClockTicker_ = new QTimer(this);
        connect(pcClockTicker_, &QTimer::timeout, this, [this] { pcClockStep(); });
        pcClockTicker_->start(kClockPeriodMs);
    }
    if (kktClockTicker_ == nullptr) {
        kktClockTicker_ = new QTimer(this);
        connect(kktClockTicker_, &QTimer::timeout, this, [this] { kktClockStep(); });
        kktClockTicker_->start(kClockPeriodMs);
    }
}

void ServiceTab::pcClockStep() {
    if (!controls_) return;
    // With auto-sync on, the PC time is copied into both the model and the edit; the device clock
    // is then recoloured against whatever the edit shows, whether typed or copied.
    if (controls_->autoSyncCheck->isChecked()) {
        serviceViewModel_.TargetTimeStr = settings::formatDisplayTime(app::pcWallTime());
        controls_->targetTimeEdit->setText(qs(serviceViewModel_.TargetTimeStr));
    }
    checkTimeDifference(controls_->targetTimeEdit->text().toStdString());
}

// The device is not asked: the clock shown is the last one read or set,
// advanced here.
void ServiceTab::kktClockStep() {
    const std::optional<std::string> next = app::advanceDeviceClock(serviceViewModel_.KktTimeStr);
    // When advanceDeviceClock gives no value, the model and the label keep their text.
    if (!next) return;
    serviceViewModel_.KktTimeStr = *next;
    if (controls_) controls_->kktTimeLabel->setText(qs(*next));
}

void ServiceTab::checkTimeDifference(const std::string& targetText) {
    if (!controls_) return;
    const std::optional<app::Rgb> colour = app::kktClockColour(serviceViewModel_.KktTimeStr, targetText);
    // When kktClockColour gives no colour, the label keeps the colour it had.
    if (colour) setTextColour(controls_->kktTimeLabel, QColor(colour->r, colour->g, colour->b));
}

void ServiceTab::showButton(const app::ServiceButton& button) {
    // It is stored even before the controls exist, so buildControls can show it later.
    button_ = button;
    if (!controls_) return;
    controls_->serviceActionButton->setText(qs(button.caption));
    controls_->serviceActionButton->setEnabled(button.enabled);
}

// Each label is bold when its setting has a pending change and grey when the last read could not
// get it; every other label gets its parent's text colour back, which undoes earlier greying.
void ServiceTab::highlightLabels(const std::vector<settings::Change>& changes) {
    if (!controls_) return;
    const std::set<app::ServiceLabel> bold = app::boldLabels(changes);
    const std::set<app::ServiceLabel> unread = app::labelsOfQueries(state_.unreadQueries);
    for (const auto& [id, label] : controls_->labels) {
        const bool wanted = bold.count(id) > 0;
        setBold(label, wanted);
        setTextColour(label, unread.count(id) > 0 ? kUnreadColour : textColour(label->parentWidget()));
    }
}

void ServiceTab::resetForm() {
    if (!controls_) return;
    resetting_ = true;
    // The base-tax items are refilled from the model before the binder reset, which then sets
    // every control from the model. resetting_ makes the change signals fired meanwhile skip
    // recalcChanges and checkOfdClientChange.
    setComboItems(controls_->baseTaxCombo, serviceViewModel_.OptB9_SNO);
    serviceBinder_.reset();
    resetting_ = false;
}

void ServiceTab::onServiceAction() {
    // A single button: it writes when there are pending changes and reads otherwise.
    if (!state_.pendingChanges.empty()) {
        onWriteAllParameters();
    } else {
        onReadAllSettings();
    }
}

void ServiceTab::onReadAllSettings() {
    const DeviceSession session = ctx_.currentDevice();
    if (!session) {
        // The start-up read, or a click with nothing connected: the clocks say so.
        app::finishReadWithoutDevice(serviceViewModel_, state_, app::pcWallTime());
        resetForm();
        showButton(app::buttonAfterRecalc(state_));
        return;
    }
    // One read at a time: a second one would only overwrite the first, and
    // perhaps the edits made in between.
    if (readingConnection_ == session.connection) return;
    readingConnection_ = session.connection;
    // The completion compares this generation: a supersedeRead or another read started in between
    // bumps formGeneration_, and this result is dropped.
    const uint64_t generation = ++formGeneration_;
    // The header is taken when the read starts and handed to finishRead together with the result.
    const std::string header = app::headerToRead(serviceViewModel_);
    state_.serviceLoading = true;
    showButton(app::readingButton());
    ctx_.runOn(
        session, [](driver::Driver& device) { return app::ReadAllSettings(device); },
        [this, header, generation](const app::DeviceSettings& read) {
            if (generation != formGeneration_) return;  // a write or another register came since
            readingConnection_.reset();
            finishRead(read, header);
        });
}

void ServiceTab::finishRead(const app::DeviceSettings& read, const std::string& header) {
    app::finishRead(serviceViewModel_, state_, read, header, app::pcWallTime());
    showForm();
    // After the form is shown, the settings the read could not get, if any, are logged.
    if (const auto line = app::unreadSettingsLogLine(state_)) logUnchanged(*line);
}

void ServiceTab::recalcChanges() {
    // Refused during resets and whenever recalcAllowed says no. Otherwise it submits the form into
    // the model, recomputes pendingChanges, and updates the button, the labels and the table.
    if (resetting_ || !app::recalcAllowed(state_)) return;
    serviceBinder_.submit();
    (void)app::recalcChanges(serviceViewModel_, state_);  // allowed: checked above
    showButton(app::buttonAfterRecalc(state_));
    highlightLabels(state_.pendingChanges);
    if (controls_) controls_->clicheTable->viewport()->update();
}

void ServiceTab::onWriteAllParameters() {
    if (state_.pendingChanges.empty()) return;
    // While the dialog runs, followConnection only records a connection change; that change is
    // replayed below with its latest value.
    reviewOpen_ = true;
    auto [accepted, changes] = RunDiffDialog(window(), state_.pendingChanges);
    reviewOpen_ = false;
    // An accepted review can return a change list that differs from pendingChanges, and an empty
    // list restores the settings as they were read.
    if (accepted) ApplyChangesPipeline(std::move(changes));
    if (const std::optional<bool> connected = std::exchange(followAfterReview_, std::nullopt)) {
        followConnection(*connected);
    }
}

void ServiceTab::ApplyChangesPipeline(std::vector<settings::Change> changes) {
    if (changes.empty()) {
        // With an empty list, the settings as first read are restored to the model and the form,
        // and the cancellation is logged.
        app::restoreInitialSettings(serviceViewModel_, state_);
        showForm();
        logUnchanged(app::kChangesCancelledLogLine);
        return;
    }
    // Nothing connected: said, and the edits stay as they are.
    const DeviceSession session = ctx_.connectedDevice();
    if (!session) return;
    ExclusiveHold hold = ctx_.beginExclusive("Запись настроек");
    // When the hold is refused, nothing is written and the pending changes stay.
    if (!hold) return;
    // A read still under way shows the register as it was before the write:
    // the read after the write replaces it.
    supersedeRead();
    state_.serviceLoading = true;
    showButton(app::writingButton());
    // This lambda runs as the device job; its progress and summary reach the UI only while the
    // session is still current.
    auto write = [this, session, changes = std::move(changes)](driver::Driver& device) {
        app::ServiceWriteCallbacks callbacks;
        callbacks.onProgress = [this, session](int i, int n) {
            ctx_.postIfCurrent(session, [this, i, n] { showButton(app::writingButton(i, n)); });
        };
        callbacks.onLog = [](const std::string& line) { logUnchanged(line); };
        // The device restarts only once the box is closed. A register no
        // longer connected gets no box: its lines are in the log.
        callbacks.onSummary = [this, session](const app::ServiceWriteSummary& summary) {
            (void)ctx_.postAndWait([this, session, summary] {  // false: the window is gone
                if (ctx_.isCurrent(session)) showWriteSummary(summary);
            });
        };
        (void)app::writeServiceChanges(device, changes, callbacks);  // the summary and the re-read tell the outcome
    };
    // When the write completes, a full read refreshes the form and the pending changes; the hold
    // goes with the job.
    ctx_.runOn(session, std::move(write), [this] { onReadAllSettings(); }, std::move(hold));
}

void ServiceTab::showWriteSummary(const app::ServiceWriteSummary& summary) {
    ctx_.dialogs().showMessage(summary.title, summary.text,
                               summary.withErrors ? DialogIcon::Warning : DialogIcon::Information);
}

void ServiceTab::onSyncTime() {
    const DeviceSession session = ctx_.connectedDevice();
    if (!session) return;
    // The target comes from the edit once the page is built and from the model before that; a
    // parse error is shown and nothing is sent.
    const std::string text =
        controls_ ? controls_->targetTimeEdit->text().toStdString() : serviceViewModel_.TargetTimeStr;
    const Result<driver::DateTime> time = app::parseTimeToSet(text);
    if (!time.ok()) {
        ctx_.dialogs().showError("Ошибка", time.error().message());
        return;
    }
    ExclusiveHold hold = ctx_.beginExclusive("Установка времени");
    if (!hold) return;
    const driver::DateTime value = time.value();
    ctx_.runOn(
        session, [value](driver::Driver& device) { return device.SetDateTime(value); },
        [this, value](const Error& err) {
            if (err) {
                ctx_.dialogs().showError("Ошибка", app::timeSyncFailureText(err));
                return;
            }
            // On success the shown device time becomes the set value at once, and kktClockStep
            // advances it from there.
            serviceViewModel_.KktTimeStr = app::displayTimeOf(value);
            if (controls_) controls_->kktTimeLabel->setText(qs(serviceViewModel_.KktTimeStr));
            logUnchanged(app::timeSetLogLine(serviceViewModel_.KktTimeStr));
            ctx_.dialogs().showInfo("Успех", app::kTimeSetText);
        },
        std::move(hold));
}

void ServiceTab::onTechReset() {
    const DeviceSession session = ctx_.connectedDevice();
    if (!session) return;
    ExclusiveHold hold = ctx_.beginExclusive("Тех. сброс");
    if (!hold) return;
    // The user is asked only after the hold is taken; a No sends nothing to the device.
    if (!ctx_.dialogs().askYesNo(app::kTechResetTitle, app::kTechResetQuestion, DialogIcon::Warning)) return;
    ctx_.runOn(
        session, [](driver::Driver& device) { return device.TechReset(); },
        [this](const Error& err) {
            if (err) {
                ctx_.dialogs().showError("Ошибка", app::techResetFailureText(err));
                return;
            }
            logUnchanged(app::kTechResetDoneLogLine);
            ctx_.dialogs().showInfo("Успех", app::kTechResetDoneText);
            // After a successful reset, all settings are read again.
            onReadAllSettings();
        },
        std::move(hold));
}

void ServiceTab::onOneClick(const app::ServiceOperation& operation) {
    const DeviceSession session = ctx_.connectedDevice();
    if (!session) return;
    // Only operations marked as writing take the exclusive hold; the others run with an empty one.
    // The result of either kind is only logged.
    ExclusiveHold hold;
    if (operation.writes) {
        hold = ctx_.beginExclusive(operation.caption);
        if (!hold) return;
    }
    ctx_.runOn(
        session, [run = operation.run](driver::Driver& device) { return run(device); },
        [&operation](const Error& err) {
            logUnchanged(err ? app::operationFailureLine(operation, err) : std::string(operation.doneLine));
        },
        std::move(hold));
}

void ServiceTab::checkOfdClientChange() {
    // It recalculates first, then asks only when the view model says the new client needs
    // confirming; a No puts the external client back, resets the form, and recalculates again.
    if (resetting_ || state_.serviceLoading) return;
    recalcChanges();
    if (!app::ofdClientNeedsConfirmation(serviceViewModel_)) return;
    if (ctx_.dialogs().askYesNo(app::kOfdClientQuestionTitle, app::kOfdClientQuestion, DialogIcon::Question)) return;
    app::keepExternalOfdClient(serviceViewModel_);
    resetForm();
    recalcChanges();
}

void ServiceTab::onClicheSelectionChanged() {
    if (!controls_) return;
    const QModelIndex current = controls_->clicheTable->currentIndex();
    // reloadEditor loads the current row into TempClicheLine; with no current row, or when the
    // load fails, the editor is disabled.
    if (!current.isValid() || !app::reloadEditor(serviceViewModel_, current.row())) {
        controls_->clicheEditorGroup->setEnabled(false);
        return;
    }
    resetting_ = true;
    // The binder reset fills the editor from TempClicheLine, and resetting_ keeps the signals this
    // fires from recalculating.
    clicheBinder_.reset();
    resetting_ = false;
    controls_->clicheEditorGroup->setEnabled(true);
    controls_->clicheEditorGroup->setTitle(qs(app::clicheEditorTitle(current.row())));
}

void ServiceTab::onApplyClicheLine() {
    if (!controls_) return;
    const QModelIndex current = controls_->clicheTable->currentIndex();
    if (!current.isValid()) return;
    const int row = current.row();
    const ServiceControls& c = *controls_;
    // The controls are read directly rather than through clicheBinder; when applyClicheLine
    // reports no change, that is only logged.
    const app::ClicheEditorInput input{c.clicheTextEdit->text().toStdString(),
                                       comboCode(c.clicheAlignCombo),
                                       comboCode(c.clicheFontCombo),
                                       comboCode(c.clicheUnderlineCombo),
                                       c.clicheWidthEdit->value(),
                                       c.clicheHeightEdit->value(),
                                       c.clicheInvertCheck->isChecked()};
    if (!app::applyClicheLine(serviceViewModel_, row, input)) {
        logUnchanged(app::clicheNoChangeText(row));
        return;
    }
    // The changed row is redrawn, and the edit is then counted among the pending changes.
    clicheModel_->rowChanged(row);
    c.clicheTable->viewport()->update();
    recalcChanges();
}

void ServiceTab::onClicheTypeSwitched() {
    if (resetting_) return;
    // Before a read, or while one runs, only the header on screen follows.
    if (app::recalcAllowed(state_)) serviceBinder_.submit();
    // When switchClicheHeader reports no switch, the table and the editor are left as they are.
    if (!app::switchClicheHeader(serviceViewModel_, state_)) return;
    clicheModel_->rowsReset();
    controls_->clicheTable->viewport()->update();
    // After a switch the editor is disabled and gets its default title back until a row of the new
    // header is selected.
    controls_->clicheEditorGroup->setEnabled(false);
    controls_->clicheEditorGroup->setTitle(qs(app::kClicheEditorTitle));
    recalcChanges();
}

// Returns a new tab without a parent; whoever adds it to a parent widget owns it from then on.
QWidget* GetServiceTab(WindowContext& ctx) { return new ServiceTab(ctx); }

}  // namespace ts::gui
