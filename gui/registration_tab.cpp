/*
 * Builds the registration page inside a vertical scroll area and ties each of its edits, check
 * boxes, the combo and the FN labels to a field of regViewModel_ through regBinder_. Handlers call
 * regBinder_.submit() to copy the widgets into the model before reading it, and regBinder_.reset()
 * to push the model back into the widgets after changing it. Every call that talks to the register
 * runs through ctx_.runTask with its own copy of the driver pointer. Its result comes back through
 * ctx_.post, so the model, widgets and dialogs are used from the window thread. Most handlers stop
 * with a no-device box; onCalcRNM and onSelectReasons work without a register.
 */
#include "gui/registration_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/ofd_transfer.h"
#include "app/reg_form_checks.h"
#include "app/reg_operations.h"
#include "app/reg_tables.h"
#include "app/rnm_form.h"
#include "gui/accessible_names.h"
#include "gui/reasons_dialog.h"
#include "gui/report_dialog.h"
#include "gui/rnm_dialog.h"
#include "gui/window_context.h"

namespace ts::gui {
namespace {

// Text of the box connectedDriver shows when no driver is current.
const char* const kNoDevice = "Нет подключения к ККТ";

// The captions in this file are UTF-8 literals; fromUtf8 keeps their Cyrillic text intact.
QString qs(const char* text) { return QString::fromUtf8(text); }

QPushButton* button(const char* caption) { return new QPushButton(qs(caption)); }

// The same margin on all four sides, plus the spacing between items.
void setMargins(QLayout* layout, int margins, int spacing) {
    layout->setContentsMargins(margins, margins, margins, margins);
    layout->setSpacing(spacing);
}

// A label and its line edit, the edit named after the label.
QLineEdit* labelledEdit(QLabel* label) {
    auto* edit = new QLineEdit;
    nameAfterLabel(label, edit);
    return edit;
}

// A label in the default font made bold, for the FN number and its validity date.
QLabel* boldLabel() {
    auto* label = new QLabel;
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Does nothing when there is no failure; the callers then look at the report or response on their
// own.
void showFailure(Dialogs& dialogs, const std::optional<app::OperationFailure>& failure) {
    if (failure) dialogs.showError(failure->Title, failure->Err.message());
}

}  // namespace

RegistrationTab::RegistrationTab(WindowContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    // The form is taller than the page, never wider: it scrolls vertically.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setObjectName("regScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    page->setObjectName("regPage");
    buildPage(page);
    scroll->setWidget(page);
    outer->addWidget(scroll);
    // Must follow buildPage, where every bind happens: it pushes the model's starting values into
    // all the bound widgets.
    regBinder_.reset();
}

// Lays the page out top to bottom: the RNM row, organisation, tax systems, fiscal flags with the
// FN summary, OFD, reasons and the action buttons. Each input is bound to its regViewModel_ field
// as it is made. The binder holds addresses inside regViewModel_, which lives as long as the tab
// does.
void RegistrationTab::buildPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    setMargins(layout, 2, 3);

    // RNM row. The caption takes a line of its own: beside the edit and the
    // button it does not fit the window's width.
    auto* rnmRow = new QGridLayout;
    setMargins(rnmRow, 2, 3);
    auto* rnmLabel = new QLabel(qs("Регистрационный номер ККТ (РНМ):"));
    QLineEdit* rnmEdit = labelledEdit(rnmLabel);
    rnmEdit->setMinimumWidth(150);
    regBinder_.bind(rnmEdit, &regViewModel_.RNM);
    QPushButton* calcBtn = button("Вычислить (CRC)");
    rnmRow->addWidget(rnmLabel, 0, 0, 1, 2);
    rnmRow->addWidget(rnmEdit, 1, 0);
    rnmRow->addWidget(calcBtn, 1, 1);
    rnmRow->setColumnStretch(0, 1);
    layout->addLayout(rnmRow);

    auto* middle = new QVBoxLayout;
    setMargins(middle, 2, 3);
    layout->addLayout(middle);

    // Organisation over tax systems: side by side the organisation's edits
    // would be too narrow to read.
    auto* upper = new QVBoxLayout;
    setMargins(upper, 2, 3);
    auto* orgGroup = new QGroupBox(qs("Реквизиты организации"));
    auto* orgGrid = new QGridLayout(orgGroup);
    setMargins(orgGrid, 8, 5);
    int row = 0;
    // Each entry carries a caption and a pointer to a member of RegViewModel.
    // regViewModel_.*f.field is the string the edit is bound to, and row puts the caption in
    // column 0 and the edit in column 1.
    for (const app::FormTextField& f : app::organisationFields()) {
        auto* label = new QLabel(qs(f.caption));
        QLineEdit* edit = labelledEdit(label);
        regBinder_.bind(edit, &(regViewModel_.*f.field));
        orgGrid->addWidget(label, row, 0);
        orgGrid->addWidget(edit, row, 1);
        ++row;
    }
    upper->addWidget(orgGroup);

    auto* taxGroup = new QGroupBox(qs("Системы налогообложения"));
    taxGroup->setMinimumWidth(150);
    auto* taxBox = new QVBoxLayout(taxGroup);
    taxBox->setContentsMargins(3, 1, 3, 1);
    taxBox->setSpacing(1);
    for (const app::TaxSystem& t : app::taxSystems()) {
        if (*t.caption == '\0') continue;  // "3" has no check box
        auto* box = new QCheckBox(qs(t.caption));
        regBinder_.bind(box, &(regViewModel_.*t.field));
        taxBox->addWidget(box, 0, Qt::AlignTop | Qt::AlignLeft);
    }
    auto* baseLabel = new QLabel(qs("СНО по умолчанию:"));
    QFont small = baseLabel->font();
    small.setPointSize(7);
    baseLabel->setFont(small);
    auto* baseCombo = new QComboBox;
    // Each choice shows its Name and carries its Code as item data.
    for (const app::NV& nv : app::taxBaseChoices()) {
        baseCombo->addItem(QString::fromStdString(nv.Name), QString::fromStdString(nv.Code));
    }
    nameAfterLabel(baseLabel, baseCombo);
    regBinder_.bind(baseCombo, &regViewModel_.TaxSystemBase);
    taxBox->addWidget(baseLabel);
    taxBox->addWidget(baseCombo);
    upper->addWidget(taxGroup);
    middle->addLayout(upper);

    // Fiscal attributes over the FN summary: three columns of attributes and
    // the 200-pixel summary beside them do not fit; two columns do alone.
    auto* lower = new QVBoxLayout;
    lower->setContentsMargins(3, 1, 3, 1);
    lower->setSpacing(5);
    auto* modeGroup = new QGroupBox(qs("Фискальные признаки"));
    auto* modeGrid = new QGridLayout(modeGroup);
    modeGrid->setContentsMargins(3, 1, 3, 1);
    modeGrid->setSpacing(1);
    constexpr int kModeColumns = 2;
    int index = 0;
    for (const app::ModeFlag& m : app::modeFlags()) {
        auto* box = new QCheckBox(qs(m.caption));
        regBinder_.bind(box, &(regViewModel_.*m.field));
        // Fills row by row: with two columns, the fifth flag (index 4) goes to row 2, column 0.
        modeGrid->addWidget(box, index / kModeColumns, index % kModeColumns);
        ++index;
    }
    lower->addWidget(modeGroup);

    auto* fnGroup = new QGroupBox(qs("Информация о ФН"));
    fnGroup->setMinimumWidth(200);
    auto* fnBox = new QVBoxLayout(fnGroup);
    fnBox->setSpacing(3);
    auto* fnGrid = new QGridLayout;
    fnGrid->setSpacing(5);
    QLabel* fnNumber = boldLabel();
    fnNumber->setObjectName("fnNumberLabel");
    fnPhaseLabel_ = new QLabel;
    fnPhaseLabel_->setObjectName("fnPhaseLabel");
    QLabel* fnValid = boldLabel();
    fnValid->setObjectName("fnValidLabel");
    // The three FN labels are display-only and bound like the edits; showFnStatus fills their
    // model fields and refreshes them.
    struct FnRow {
        const char* caption;
        QLabel* value;
        std::string* field;
    } const fnRows[] = {
        {"№:", fnNumber, &regViewModel_.FnNumber},
        {"Фаза:", fnPhaseLabel_, &regViewModel_.FnPhaseText},
        {"До:", fnValid, &regViewModel_.FnValidDate},
    };
    // row is reused from the organisation grid and starts again at 0 for this grid.
    row = 0;
    for (const FnRow& r : fnRows) {
        fnGrid->addWidget(new QLabel(qs(r.caption)), row, 0);
        fnGrid->addWidget(r.value, row, 1);
        regBinder_.bind(r.value, r.field);
        ++row;
    }
    fnGrid->setColumnStretch(1, 1);
    fnBox->addLayout(fnGrid);
    auto* ofdButtons = new QHBoxLayout;
    ofdButtons->setContentsMargins(0, 0, 0, 0);
    ofdButtons->setSpacing(5);
    ofdButtons->setAlignment(Qt::AlignCenter);
    QPushButton* sendBtn = button("Отправить в ОФД");
    sendBtn->setToolTip(qs("Отправить первый неотправленный документ в ОФД"));
    sendBtn->setMinimumWidth(110);
    QPushButton* refreshFnBtn = button("↻");
    refreshFnBtn->setObjectName("refreshFnBtn");
    refreshFnBtn->setToolTip(qs("Обновить информацию о ФН"));
    refreshFnBtn->setMaximumSize(30, 30);
    nameSymbolButton(refreshFnBtn);
    ofdButtons->addWidget(sendBtn);
    ofdButtons->addWidget(refreshFnBtn);
    fnBox->addLayout(ofdButtons);
    lower->addWidget(fnGroup);
    middle->addLayout(lower);

    // OFD over reasons: the two group titles alone are wider than the window.
    auto* ofdRow = new QVBoxLayout;
    setMargins(ofdRow, 4, 3);
    ofdRow->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto* ofdGroup = new QGroupBox(qs("Оператор фискальных данных"));
    auto* ofdBox = new QVBoxLayout(ofdGroup);
    setMargins(ofdBox, 4, 3);
    struct OfdField {
        const char* caption;
        std::string* field;
    } const ofdFields[] = {
        {"ИНН ОФД:", &regViewModel_.OFDINN},
        {"Наименование ОФД:", &regViewModel_.OFDName},
    };
    for (const OfdField& f : ofdFields) {
        auto* line = new QHBoxLayout;
        setMargins(line, 4, 3);
        auto* label = new QLabel(qs(f.caption));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QLineEdit* edit = labelledEdit(label);
        regBinder_.bind(edit, f.field);
        line->addWidget(label);
        line->addWidget(edit, 1);
        ofdBox->addLayout(line);
    }
    ofdRow->addWidget(ofdGroup);

    auto* reasonsGroup = new QGroupBox(qs("Причины перерегистрации"));
    auto* reasonsBox = new QVBoxLayout(reasonsGroup);
    setMargins(reasonsBox, 8, 10);
    auto* reasonsEdit = new QLineEdit;
    reasonsEdit->setObjectName("reasonsEdit");
    reasonsEdit->setReadOnly(true);
    reasonsEdit->setAccessibleName(reasonsGroup->title());
    regBinder_.bind(reasonsEdit, &regViewModel_.Reasons);
    reasonsBox->addWidget(reasonsEdit);
    auto* chooseRow = new QHBoxLayout;
    chooseRow->setContentsMargins(0, 0, 0, 0);
    chooseRow->setAlignment(Qt::AlignCenter);
    QPushButton* chooseBtn = button("Выбрать...");
    chooseBtn->setFixedWidth(100);
    chooseRow->addWidget(chooseBtn);
    reasonsBox->addLayout(chooseRow);
    ofdRow->addWidget(reasonsGroup);
    layout->addLayout(ofdRow);

    // Actions: the five buttons do not fit one row of 400 pixels, so the two
    // registrations take a second row, right-aligned like the first.
    QPushButton* readBtn = button("Считать из ККТ");
    QPushButton* closeFnBtn = button("Закрытие ФН");
    QPushButton* replaceFnBtn = button("Замена ФН");
    QPushButton* reregisterBtn = button("Перерегистрация");
    QPushButton* registerBtn = button("Регистрация");
    auto* actions = new QVBoxLayout;
    setMargins(actions, 8, 5);
    auto* firstActions = new QHBoxLayout;
    firstActions->setSpacing(5);
    firstActions->addWidget(readBtn);
    firstActions->addStretch();
    firstActions->addWidget(closeFnBtn);
    firstActions->addWidget(replaceFnBtn);
    auto* secondActions = new QHBoxLayout;
    secondActions->setSpacing(5);
    secondActions->addStretch();
    secondActions->addWidget(reregisterBtn);
    secondActions->addWidget(registerBtn);
    actions->addLayout(firstActions);
    actions->addLayout(secondActions);
    layout->addLayout(actions);
    layout->addStretch();

    // Each button calls its member handler through a pointer-to-member. Passing this as the
    // context object makes Qt drop the connections when the tab is destroyed.
    struct Handler {
        QPushButton* button;
        void (RegistrationTab::*handler)();
    } const handlers[] = {
        {calcBtn, &RegistrationTab::onCalcRNM},
        {sendBtn, &RegistrationTab::onSendToOfd},
        {refreshFnBtn, &RegistrationTab::onRefreshFnInfo},
        {chooseBtn, &RegistrationTab::onSelectReasons},
        {readBtn, &RegistrationTab::onReadRegistration},
        {closeFnBtn, &RegistrationTab::onCloseFn},
        {replaceFnBtn, &RegistrationTab::onReplaceFn},
        {reregisterBtn, &RegistrationTab::onReregister},
        {registerBtn, &RegistrationTab::onRegister},
    };
    for (const Handler& h : handlers) {
        connect(h.button, &QPushButton::clicked, this, [this, handler = h.handler] { (this->*handler)(); });
    }
}

// Returns the current driver, or null after showing the no-device error; callers return on null.
// The shared_ptr copy they capture keeps that driver alive for the whole task, even if another one
// becomes current meanwhile.
std::shared_ptr<driver::Driver> RegistrationTab::connectedDriver() {
    std::shared_ptr<driver::Driver> device = ctx_.currentDriver();
    if (!device) ctx_.dialogs().showError("Ошибка", kNoDevice);
    return device;
}

// fillModelFnStatus writes the FN fields and tells whether the phase colour should change. The
// binder then shows the new values, and the label's WindowText colour is set from FnPhaseColor.
void RegistrationTab::showFnStatus(const Result<driver::FnStatus>& fn) {
    const bool recolour = app::fillModelFnStatus(regViewModel_, fn);
    regBinder_.resetShown();
    if (recolour && fnPhaseLabel_ != nullptr) {
        const app::Rgb c = regViewModel_.FnPhaseColor;
        QPalette palette = fnPhaseLabel_->palette();
        palette.setColor(QPalette::WindowText, QColor(c.r, c.g, c.b));
        fnPhaseLabel_->setPalette(palette);
        fnPhaseLabel_->update();
    }
}

void RegistrationTab::showReport(const app::ReportMeta& meta) { RunReportModal(window(), ctx_.dialogs(), meta); }

void RegistrationTab::followConnection(bool connected) { (void)connected; }

// The read runs in a task, and the result is posted back because the model and widgets belong to
// the window thread. On success the model is refilled, reset() shows it, and then the FN status is
// applied. On failure the form is left as it was.
void RegistrationTab::onReadRegistration() {
    std::shared_ptr<driver::Driver> device = connectedDriver();
    if (!device) return;
    ctx_.runTask([this, device] {
        Result<app::RegistrationReading> reading = app::readRegistrationForForm(*device);
        ctx_.post([this, reading] {
            if (!reading.ok()) {
                ctx_.dialogs().showError("Ошибка", reading.error().message());
                return;
            }
            app::fillModelFromRegistration(regViewModel_, reading.value().Data);
            regBinder_.reset();
            showFnStatus(reading.value().Fn);
        });
    });
}

// submit() comes first so the checks and the request see what is typed now. The request is built
// here and copied into the task, so the task never reads the model while the user keeps editing.
void RegistrationTab::onRegister() {
    std::shared_ptr<driver::Driver> device = connectedDriver();
    if (!device) return;
    regBinder_.submit();
    if (Error err = app::checkRegistrationForm(regViewModel_)) {
        ctx_.dialogs().showError("Ошибка", err.message());
        return;
    }
    // The second argument is false here and for FN replacement, and true only for re-registration.
    const driver::RegistrationRequest request = app::fillRequestFromModel(regViewModel_, false);
    ctx_.runTask([this, device, request] {
        app::RegistrationOutcome outcome = app::runRegistration(*device, request);
        ctx_.post([this, outcome] {
            showFailure(ctx_.dialogs(), outcome.Failure);
            if (outcome.Report) showReport(*outcome.Report);
        });
    });
}

void RegistrationTab::onReregister() {
    std::shared_ptr<driver::Driver> device = connectedDriver();
    if (!device) return;
    regBinder_.submit();
    // On success the check yields the reason codes handed to runReregistration.
    Result<std::vector<int64_t>> reasons = app::checkReregistrationForm(regViewModel_);
    if (!reasons.ok()) {
        ctx_.dialogs().showError("Ошибка", reasons.error().message());
        return;
    }
    const driver::RegistrationRequest request = app::fillRequestFromModel(regViewModel_, true);
    ctx_.runTask([this, device, request, codes = reasons.value()] {
        app::RegistrationOutcome outcome = app::runReregistration(*device, request, codes);
        ctx_.post([this, outcome] {
            showFailure(ctx_.dialogs(), outcome.Failure);
            if (outcome.Report) showReport(*outcome.Report);
        });
    });
}

// The request is built from the submitted form before the question; a No returns before any task
// starts.
void RegistrationTab::onReplaceFn() {
    std::shared_ptr<driver::Driver> device = connectedDriver();
    if (!device) return;
    regBinder_.submit();
    const driver::RegistrationRequest request = app::fillRequestFromModel(regViewModel_, false);
    // An irreversible fiscal document on one click: ask first.
    if (!ctx_.dialogs().askYesNo(app::kConfirmTitle, app::kReplaceFnQuestion, DialogIcon::Warning)) return;
    ctx_.runTask([this, device, request] {
        app::RegistrationOutcome outcome = app::runFnReplacement(*device, request);
        ctx_.post([this, outcome] {
            showFailure(ctx_.dialogs(), outcome.Failure);
            // The success box needs both no failure and a response to describe the new FN.
            if (!outcome.Failure && outcome.Response) {
                ctx_.dialogs().showInfo("Успех", app::fnReplacedText(*outcome.Response));
            }
        });
    });
}

// Two tasks with a question between them: the preflight read runs in the first, the answer comes
// on the window thread, and the closing runs in the second. Both tasks use the same captured
// driver, so a register connected in between is not the one closed.
void RegistrationTab::onCloseFn() {
    std::shared_ptr<driver::Driver> device = connectedDriver();
    if (!device) return;
    // The question tells of an open shift or unsent documents, read first.
    ctx_.runTask([this, device] {
        const app::ClosingPreflight preflight = app::readClosingPreflight(*device);
        ctx_.post([this, device, preflight] {
            if (!ctx_.dialogs().askYesNo(app::kConfirmTitle, app::closeFnQuestion(preflight), DialogIcon::Warning)) {
                return;
            }
            ctx_.runTask([this, device] {
                app::CloseFnOutcome outcome = app::runFnClosing(*device);
                ctx_.post([this, outcome] {
                    showFailure(ctx_.dialogs(), outcome.Failure);
                    if (outcome.Report) showReport(*outcome.Report);
                });
            });
        });
    });
}

// submit() comes before the dialog and reset() after it. reset() pushes the model back into every
// bound widget, so without the submit, text typed elsewhere since the last submit would be
// replaced. A cancel leaves the model and widgets as they are.
void RegistrationTab::onSelectReasons() {
    regBinder_.submit();
    auto [reasons, accepted] = RunReasonDialog(window(), regViewModel_.Reasons);
    if (!accepted) return;
    regViewModel_.Reasons = reasons;
    regBinder_.reset();
}

// The RNM dialog opens with or without a register. Without one, its factory number starts empty.
// With one, the number is read first in a task and the dialog opens from the posted callback. The
// generated RNM goes straight into the model and the form.
void RegistrationTab::onCalcRNM() {
    // As in onSelectReasons, the reset() in the callback would otherwise drop unsubmitted edits.
    regBinder_.submit();
    // The INN is checked before any dialog or device query; a bad one ends here with its error.
    Result<std::string> inn = app::innForRnm(regViewModel_.INN);
    if (!inn.ok()) {
        ctx_.dialogs().showError("Ошибка", inn.error().message());
        return;
    }
    // open is copied into the task and then into the posted callback, carrying the checked INN by
    // value.
    auto open = [this, inn = inn.value()](const std::string& serial) {
        runRnmGenerationDialog(window(), ctx_.dialogs(), inn, serial, [this](const std::string& rnm) {
            regViewModel_.RNM = rnm;
            regBinder_.reset();
        });
    };
    std::shared_ptr<driver::Driver> device = ctx_.currentDriver();
    if (!device) {
        open(std::string());
        return;
    }
    // The factory number is a device query: off the window thread.
    ctx_.runTask([this, device, open] {
        const std::string serial = app::readSerialForRnm(*device);
        ctx_.post([open, serial] { open(serial); });
    });
}

// The transfer runs in a task and reports the unsent count through onUnsentCount as it goes. The
// outcome splits three ways: a failed call gives an error box, Success gives a box with
// DocumentsSent, and anything else gives a warning with the transfer's own ErrorMessage.
void RegistrationTab::onSendToOfd() {
    std::shared_ptr<driver::Driver> device = connectedDriver();
    if (!device) return;
    ctx_.runTask([this, device] {
        app::OfdTransferOptions options;
        options.onUnsentCount = [this](int64_t unsent) { ctx_.setOfdCount(unsent); };
        Result<app::OfdTransferResult> sent = app::SendFirstUnsentDocument(*device, options);
        ctx_.post([this, sent] {
            if (!sent.ok()) {
                ctx_.dialogs().showError("Ошибка", sent.error().message());
            } else if (sent.value().Success) {
                ctx_.dialogs().showInfo("Успех",
                                        "Отправлено документов: " + std::to_string(sent.value().DocumentsSent));
            } else {
                ctx_.dialogs().showWarning("Информация", sent.value().ErrorMessage);
            }
        });
    });
}

// Runs on the calling thread, here the task's thread. A failed read returns its error and leaves
// the form untouched; a good one is posted to the window thread for showFnStatus.
Error RegistrationTab::RefreshFnInfo(driver::Driver& driver) {
    Result<driver::FnStatus> fn = app::readFnInfo(driver);
    if (!fn.ok()) return fn.error();
    ctx_.post([this, fn] { showFnStatus(fn); });
    return {};
}

void RegistrationTab::onRefreshFnInfo() {
    std::shared_ptr<driver::Driver> device = connectedDriver();
    if (!device) return;
    ctx_.runTask([this, device] {
        // A failed refresh is only logged; no box is shown.
        if (Error err = RefreshFnInfo(*device)) ctx_.log("Ошибка обновления ФН: %v", err);
    });
}

QWidget* GetRegistrationTab(WindowContext& ctx) { return new RegistrationTab(ctx); }

}  // namespace ts::gui
