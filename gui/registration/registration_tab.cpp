#include "gui/registration/registration_tab.h"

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

#include <algorithm>

#include "app/registration/fiscal_question.h"
#include "gui/registration/ofd_check_dialog.h"
#include "gui/registration/ofd_send_all_run.h"
#include "app/registration/reg_form_checks.h"
#include "app/registration/reg_operations.h"
#include "app/registration/reg_tables.h"
#include "app/registration/rnm_form.h"
#include "gui/widgets/accessible_names.h"
#include "gui/registration/reasons_dialog.h"
#include "gui/registration/report_dialog.h"
#include "gui/registration/rnm_dialog.h"
#include "gui/window/window_context.h"

namespace ts::gui {
namespace {


QString qs(const char* text) { return QString::fromUtf8(text); }

QPushButton* button(const char* caption) { return new QPushButton(qs(caption)); }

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

QLabel* boldLabel() {
    auto* label = new QLabel;
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

// What the form becomes on a click: the request, the reason codes and the
// register the form was read from, taken before any device work.
struct RegistrationTab::PendingOperation {
    const FormOperation* op;
    driver::RegistrationRequest request;
    std::vector<int64_t> reasons;
    std::string formSerial;
};

// One of the three operations made from the form.
struct RegistrationTab::FormOperation {
    const char* what;  // its button, for the log line of a refused second start
    app::FiscalOperation operation;
    bool reregistration;
    // The form may be typed for a register never read (a fresh registration);
    // otherwise it must have been read from the connected register.
    bool typedFormAllowed;
    Result<std::vector<int64_t>> (*check)(const app::RegViewModel& model);
    app::RegistrationOutcome (*run)(driver::Driver& device, const PendingOperation& pending);
};

namespace {

using FormOperation = RegistrationTab::FormOperation;
using PendingOperation = RegistrationTab::PendingOperation;

Result<std::vector<int64_t>> checkForm(const app::RegViewModel& model) {
    if (Error err = app::checkRegistrationForm(model)) return err;
    return std::vector<int64_t>{};
}

// An FN replacement writes the same details as a re-registration, with the reason 1.
Result<std::vector<int64_t>> checkReplacementForm(const app::RegViewModel& model) {
    if (Error err = app::checkRegistrationForm(model)) return err;
    return std::vector<int64_t>{1};
}

const FormOperation kRegisterOperation{
    .what = "Регистрация",
    .operation = app::FiscalOperation::Registration,
    .reregistration = false,
    .typedFormAllowed = true,
    .check = checkForm,
    .run = [](driver::Driver& device, const PendingOperation& p) { return app::runRegistration(device, p.request); },
};

const FormOperation kReregisterOperation{
    .what = "Перерегистрация",
    .operation = app::FiscalOperation::Reregistration,
    .reregistration = true,
    .typedFormAllowed = false,
    .check = app::checkReregistrationForm,
    .run = [](driver::Driver& device,
              const PendingOperation& p) { return app::runReregistration(device, p.request, p.reasons); },
};

const FormOperation kReplaceFnOperation{
    .what = "Замена ФН",
    .operation = app::FiscalOperation::FnReplacement,
    .reregistration = false,
    .typedFormAllowed = false,
    .check = checkReplacementForm,
    .run = [](driver::Driver& device, const PendingOperation& p) { return app::runFnReplacement(device, p.request); },
};

// The form may go to the register the pre-flight read: it was read from that
// register, or typed for a fresh registration.
Error formBelongsTo(const PendingOperation& pending, const app::FiscalPreview& preview) {
    if (!preview.SerialError.empty()) {
        return Error("Не удалось прочитать заводской номер ККТ: " + preview.SerialError);
    }
    const std::string& serial = preview.RegisterSerial;
    if (!pending.formSerial.empty() && pending.formSerial != serial) {
        return Error("Данные формы считаны из ККТ с заводским номером " + pending.formSerial + ", а подключена ККТ " +
                     serial + ". Нажмите «Считать из ККТ» и проверьте данные.");
    }
    if (pending.formSerial.empty() && !pending.op->typedFormAllowed) {
        return Error("Данные формы не считаны из подключенной ККТ " + serial +
                     ". Нажмите «Считать из ККТ», проверьте данные и повторите «" + pending.op->what + "».");
    }
    return {};
}

// A document once made is written to the log panel from the task itself: its
// number and sign stay known even when the window drops the outcome because
// the register was disconnected meanwhile.
void logDocument(WindowContext& ctx, const std::string& serial, std::string text) {
    if (text.empty()) return;
    std::replace(text.begin(), text.end(), '\n', ' ');
    ctx.log("ККТ %s: %s", serial, text);
}

// What "Считать из ККТ" reads, with the factory number the form is then tied to.
struct FormReading {
    Result<app::RegistrationReading> reading = Error("not read");
    std::string serial;  // empty when it could not be read
};

FormReading readFormFrom(driver::Driver& device) {
    FormReading read;
    read.reading = app::readRegistrationForForm(device);
    if (!read.reading.ok()) return read;
    if (auto serial = app::readRegisterSerial(device); serial.ok()) read.serial = serial.value();
    return read;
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
    regBinder_.reset();
}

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
    struct FnRow {
        const char* caption;
        QLabel* value;
        std::string* field;
    } const fnRows[] = {
        {"№:", fnNumber, &regViewModel_.FnNumber},
        {"Фаза:", fnPhaseLabel_, &regViewModel_.FnPhaseText},
        {"До:", fnValid, &regViewModel_.FnValidDate},
    };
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
    sendBtn->setToolTip(qs("Отправить все неотправленные документы в ОФД"));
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
    // Why documents do not leave: the road check, in a dialog of its own.
    QPushButton* checkOfdBtn = button("Проверить связь с ОФД");
    checkOfdBtn->setObjectName("checkOfdBtn");
    checkOfdBtn->setToolTip(qs("Проверить путь документов в ОФД: ККТ, ФН, настройки, сеть, ОФД, часы"));
    ofdBox->addWidget(checkOfdBtn, 0, Qt::AlignRight);
    connect(checkOfdBtn, &QPushButton::clicked, this, [this] { RunOfdCheck(ctx_, this); });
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

template <class Outcome>
void RegistrationTab::showOutcome(const Outcome& outcome) {
    const std::string made = app::documentText(outcome);
    if (made.empty()) {
        if (outcome.Failure) ctx_.dialogs().showError(outcome.Failure->Title, app::outcomeText(outcome));
        return;
    }
    // The document exists: its number and sign are shown every time, and
    // whatever failed after it as warnings beside them, never as an error.
    if (!outcome.Report || !outcome.Warnings.empty()) {
        ctx_.dialogs().showMessage("Успех", app::outcomeText(outcome),
                                   outcome.Warnings.empty() ? DialogIcon::Information : DialogIcon::Warning);
    }
    if (outcome.Report) showReport(*outcome.Report);
}

void RegistrationTab::followConnection(bool connected) {
    // Nothing of the register before stays: not its details, not its FN, not
    // the reasons chosen for it.
    regViewModel_ = app::RegViewModel{};
    formSerial_.clear();
    regBinder_.reset();
    if (fnPhaseLabel_ != nullptr) fnPhaseLabel_->setPalette(QPalette());
    if (!connected) return;
    if (DeviceSession session = ctx_.currentDevice()) readForm(session, true);
}

void RegistrationTab::readForm(const DeviceSession& session, bool onConnect) {
    ctx_.runOn(
        session, [](driver::Driver& device) { return readFormFrom(device); },
        [this, onConnect](const FormReading& read) {
            if (!read.reading.ok()) {
                // A register not yet registered has no data to read: the
                // engineer types the form for its registration.
                if (onConnect) {
                    ctx_.log("Регистрационные данные не считаны: %v", read.reading.error());
                } else {
                    ctx_.dialogs().showError("Ошибка", read.reading.error().message());
                }
                return;
            }
            app::fillModelFromRegistration(regViewModel_, read.reading.value().Data);
            formSerial_ = read.serial;
            regBinder_.reset();
            showFnStatus(read.reading.value().Fn);
        });
}

void RegistrationTab::onReadRegistration() {
    if (DeviceSession session = ctx_.connectedDevice()) readForm(session, false);
}

void RegistrationTab::runFormOperation(const FormOperation& op) {
    DeviceSession session = ctx_.connectedDevice();
    if (!session) return;
    ExclusiveHold hold = ctx_.beginExclusive(op.what);
    if (!hold) return;
    regBinder_.submit();
    Result<std::vector<int64_t>> reasons = op.check(regViewModel_);
    if (!reasons.ok()) {
        ctx_.dialogs().showError("Ошибка", reasons.error().message());
        return;
    }
    const PendingOperation pending{&op, app::fillRequestFromModel(regViewModel_, op.reregistration), reasons.value(),
                                   formSerial_};
    // The question names the register as it answers now; the operation then
    // runs on that same connection or not at all.
    ctx_.runOn(
        session,
        [pending](driver::Driver& device) {
            return app::readFiscalPreview(device, pending.op->operation, pending.request, pending.reasons);
        },
        [this, session, pending, hold](const app::FiscalPreview& preview) {
            if (Error err = formBelongsTo(pending, preview)) {
                ctx_.dialogs().showError("Ошибка", err.message());
                return;
            }
            if (!ctx_.dialogs().askYesNo(app::kConfirmTitle, app::fiscalQuestion(preview), DialogIcon::Warning)) {
                return;
            }
            if (!ctx_.isCurrent(session)) {
                ctx_.log("Подключение сменилось, пока был открыт вопрос: «%s» не выполнена.", pending.op->what);
                return;
            }
            ctx_.runOn(
                session,
                [this, pending, serial = preview.RegisterSerial](driver::Driver& device) {
                    app::RegistrationOutcome outcome = pending.op->run(device, pending);
                    logDocument(ctx_, serial, app::documentText(outcome));
                    return outcome;
                },
                [this, serial = preview.RegisterSerial](const app::RegistrationOutcome& outcome) {
                    // A document made from this form ties the form to its register.
                    if (outcome.Response) formSerial_ = serial;
                    showOutcome(outcome);
                },
                hold);
        },
        hold);
}

void RegistrationTab::onRegister() { runFormOperation(kRegisterOperation); }
void RegistrationTab::onReregister() { runFormOperation(kReregisterOperation); }
void RegistrationTab::onReplaceFn() { runFormOperation(kReplaceFnOperation); }

void RegistrationTab::onCloseFn() {
    DeviceSession session = ctx_.connectedDevice();
    if (!session) return;
    ExclusiveHold hold = ctx_.beginExclusive("Закрытие ФН");
    if (!hold) return;
    // The question tells of an open shift or unsent documents, read first.
    ctx_.runOn(
        session, [](driver::Driver& device) { return app::readClosingPreflight(device); },
        [this, session, hold](const app::ClosingPreflight& preflight) {
            if (!ctx_.dialogs().askYesNo(app::kConfirmTitle, app::closeFnQuestion(preflight), DialogIcon::Warning)) {
                return;
            }
            if (!ctx_.isCurrent(session)) {
                ctx_.log("Подключение сменилось, пока был открыт вопрос: «Закрытие ФН» не выполнено.");
                return;
            }
            ctx_.runOn(
                session,
                [this](driver::Driver& device) {
                    app::CloseFnOutcome outcome = app::runFnClosing(device);
                    logDocument(ctx_, app::readRegisterSerial(device).valueOr(""), app::documentText(outcome));
                    return outcome;
                },
                [this](const app::CloseFnOutcome& outcome) { showOutcome(outcome); }, hold);
        },
        hold);
}

void RegistrationTab::onSelectReasons() {
    regBinder_.submit();
    auto [reasons, accepted] = RunReasonDialog(window(), regViewModel_.Reasons);
    if (!accepted) return;
    regViewModel_.Reasons = reasons;
    regBinder_.reset();
}

void RegistrationTab::onCalcRNM() {
    regBinder_.submit();
    Result<std::string> inn = app::innForRnm(regViewModel_.INN);
    if (!inn.ok()) {
        ctx_.dialogs().showError("Ошибка", inn.error().message());
        return;
    }
    auto open = [this, inn = inn.value()](const std::string& serial) {
        runRnmGenerationDialog(window(), ctx_.dialogs(), inn, serial, [this](const std::string& rnm) {
            regViewModel_.RNM = rnm;
            regBinder_.reset();
        });
    };
    DeviceSession session = ctx_.currentDevice();
    if (!session) {
        open(std::string());
        return;
    }
    // The factory number is a device query: off the window thread.
    ctx_.runOn(
        session, [](driver::Driver& device) { return app::readSerialForRnm(device); },
        [open](const std::string& serial) { open(serial); });
}

void RegistrationTab::onSendToOfd() {
    // Every waiting document; a second start while one runs is refused.
    SendAllToOfd(ctx_, this);
}

void RegistrationTab::onRefreshFnInfo() {
    ctx_.runOnDevice([](driver::Driver& device) { return app::readFnInfo(device); },
                     [this](const Result<driver::FnStatus>& fn) {
                         if (!fn.ok()) {
                             ctx_.log("Ошибка обновления ФН: %v", fn.error());
                             return;
                         }
                         showFnStatus(fn);
                     });
}

QWidget* GetRegistrationTab(WindowContext& ctx) { return new RegistrationTab(ctx); }

}  // namespace ts::gui
