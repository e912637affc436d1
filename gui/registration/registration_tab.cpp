/*
 * Handles the buttons of the "Регистрация" tab: reading the form from the register, the three
 * operations made from the form, FN closing, choosing reasons, computing the RNM, and the OFD
 * buttons. Device work goes through `ctx_.runOn` with a callback for its result. A form operation
 * follows a fixed order: `beginFiscal` takes the session and an exclusive hold, the form is
 * submitted and checked, a preview is read, the form is matched against the register's factory
 * number, the user confirms, the connection is checked to be unchanged, and `runFiscal` runs.
 * `formSerial_` ties the form to the register it came from and is cleared on every connection
 * change.
 */
#include "gui/registration/registration_tab.h"

#include <QColor>
#include <QLabel>
#include <QPushButton>

#include "app/registration/fiscal_question.h"
#include "app/registration/reg_form_checks.h"
#include "app/fiscal/fiscal_operations.h"
#include "app/registration/rnm_form.h"
#include "gui/registration/ofd_check_dialog.h"
#include "gui/registration/ofd_send_all_run.h"
#include "gui/registration/reasons_dialog.h"
#include "gui/registration/registration_page.h"
#include "gui/registration/report_dialog.h"
#include "gui/registration/rnm_dialog.h"
#include "gui/widgets/text_style.h"
#include "gui/window/fiscal_run.h"
#include "gui/window/window_context.h"

namespace ts::gui {

// What the form becomes on a click: the request, the reason codes and the
// register the form was read from, taken before any device work.
struct RegistrationTab::PendingOperation {
    // Points at one of the static operation constants, so it stays valid inside the queued
    // callbacks.
    const FormOperation* op;
    driver::RegistrationRequest request;
    std::vector<int64_t> reasons;
    // A copy of `formSerial_` taken at the click; empty means the form was typed, not read.
    std::string formSerial;
};

// One of the three operations made from the form.
struct RegistrationTab::FormOperation {
    app::FiscalOperation operation;
    bool reregistration;
    // The form may be typed for a register never read (a fresh registration);
    // otherwise it must have been read from the connected register.
    bool typedFormAllowed;
    // `check` gives the reason codes or an error; `run` does the device work with the pending
    // copy.
    Result<std::vector<int64_t>> (*check)(const app::RegViewModel& model);
    app::RegistrationOutcome (*run)(driver::Driver& device, const PendingOperation& pending);
};

namespace {

using FormOperation = RegistrationTab::FormOperation;
using PendingOperation = RegistrationTab::PendingOperation;

Result<std::vector<int64_t>> checkForm(const app::RegViewModel& model) {
    if (Error err = app::checkRegistrationForm(model)) return err;
    // A registration carries no reason codes.
    return std::vector<int64_t>{};
}

// An FN replacement writes the same details as a re-registration, with the reason 1.
Result<std::vector<int64_t>> checkReplacementForm(const app::RegViewModel& model) {
    if (Error err = app::checkRegistrationForm(model)) return err;
    return std::vector<int64_t>{1};
}

// Only a registration accepts a form that was never read from a register.
const FormOperation kRegisterOperation{
    .operation = app::FiscalOperation::Registration,
    .reregistration = false,
    .typedFormAllowed = true,
    .check = checkForm,
    .run = [](driver::Driver& device, const PendingOperation& p) { return app::runRegistration(device, p.request); },
};

const FormOperation kReregisterOperation{
    .operation = app::FiscalOperation::Reregistration,
    .reregistration = true,
    .typedFormAllowed = false,
    .check = app::checkReregistrationForm,
    .run = [](driver::Driver& device,
              const PendingOperation& p) { return app::runReregistration(device, p.request, p.reasons); },
};

const FormOperation kReplaceFnOperation{
    .operation = app::FiscalOperation::FnReplacement,
    .reregistration = false,
    .typedFormAllowed = false,
    .check = checkReplacementForm,
    .run = [](driver::Driver& device, const PendingOperation& p) { return app::runFnReplacement(device, p.request); },
};

// The form may go to the register the pre-flight read: it was read from that
// register, or typed for a fresh registration.
Error formBelongsTo(const PendingOperation& pending, const app::FiscalPreview& preview) {
    // If the factory number cannot be read, the operation is refused whatever the form holds.
    if (!preview.SerialError.empty()) {
        return Error("Не удалось прочитать заводской номер ККТ: " + preview.SerialError);
    }
    const std::string& serial = preview.RegisterSerial;
    // Example: a form read from register "001" while "002" is connected is refused.
    if (!pending.formSerial.empty() && pending.formSerial != serial) {
        return Error("Данные формы считаны из ККТ с заводским номером " + pending.formSerial + ", а подключена ККТ " +
                     serial + ". Нажмите «Считать из ККТ» и проверьте данные.");
    }
    // With an empty form serial, only the registration passes this check.
    if (pending.formSerial.empty() && !pending.op->typedFormAllowed) {
        return Error("Данные формы не считаны из подключенной ККТ " + serial +
                     ". Нажмите «Считать из ККТ», проверьте данные и повторите «" +
                     fiscalOperationName(pending.op->operation) + "».");
    }
    return {};
}

// What "Считать из ККТ" reads, with the factory number the form is then tied to.
struct FormReading {
    // The default error means a reading that was never made counts as a failure.
    Result<app::RegistrationReading> reading = Error("not read");
    std::string serial;  // empty when it could not be read
};

FormReading readFormFrom(driver::Driver& device) {
    FormReading read;
    read.reading = app::readRegistrationForForm(device);
    if (!read.reading.ok()) return read;
    // If the serial cannot be read, the reading is kept but the serial stays empty. The form then
    // counts as typed, so only a registration will accept it.
    if (auto serial = app::readRegisterSerial(device); serial.ok()) read.serial = serial.value();
    return read;
}

}  // namespace

RegistrationTab::RegistrationTab(WindowContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    const RegistrationControls controls = buildRegistrationPage(this, regViewModel_, regBinder_);
    fnPhaseLabel_ = controls.fnPhaseLabel;
    struct Handler {
        RegAction action;
        void (RegistrationTab::*handler)();
    } const handlers[] = {
        {RegAction::CalcRnm, &RegistrationTab::onCalcRNM},
        {RegAction::SendToOfd, &RegistrationTab::onSendToOfd},
        {RegAction::RefreshFn, &RegistrationTab::onRefreshFnInfo},
        {RegAction::CheckOfd, &RegistrationTab::onCheckOfd},
        {RegAction::SelectReasons, &RegistrationTab::onSelectReasons},
        {RegAction::Read, &RegistrationTab::onReadRegistration},
        {RegAction::CloseFn, &RegistrationTab::onCloseFn},
        {RegAction::ReplaceFn, &RegistrationTab::onReplaceFn},
        {RegAction::Reregister, &RegistrationTab::onReregister},
        {RegAction::Register, &RegistrationTab::onRegister},
    };
    for (const Handler& h : handlers) {
        // `at` throws if the page made no button for an action, so every action in the table needs
        // a button on the page.
        connect(controls.buttons.at(h.action), &QPushButton::clicked, this,
                [this, handler = h.handler] { (this->*handler)(); });
    }
    // Pushes the model's initial values into the controls.
    regBinder_.reset();
}

void RegistrationTab::showFnStatus(const Result<driver::FnStatus>& fn) {
    // Returns whether the phase colour should change; the label is recoloured only then.
    const bool recolour = app::fillModelFnStatus(regViewModel_, fn);
    regBinder_.resetShown();
    if (recolour && fnPhaseLabel_ != nullptr) {
        const app::Rgb c = regViewModel_.FnPhaseColor;
        setTextColour(fnPhaseLabel_, QColor(c.r, c.g, c.b));
    }
}

void RegistrationTab::showReport(const app::ReportMeta& meta) { RunReportModal(window(), ctx_.dialogs(), meta); }

void RegistrationTab::followConnection(bool connected) {
    // Nothing of the register before stays: not its details, not its FN, not
    // the reasons chosen for it.
    regViewModel_ = app::RegViewModel{};
    // The form no longer belongs to any register until it is read again.
    formSerial_.clear();
    regBinder_.reset();
    if (fnPhaseLabel_ != nullptr) clearTextColour(fnPhaseLabel_);
    if (!connected) return;
    // On connect, the form is read with `onConnect` true, so a failure is only logged.
    if (DeviceSession session = ctx_.currentDevice()) readForm(session, true);
}

void RegistrationTab::readForm(const DeviceSession& session, bool onConnect) {
    ctx_.runOn(
        session, [](driver::Driver& device) { return readFormFrom(device); },
        [this, onConnect](const FormReading& read) {
            // A failure is logged when the read comes from a connect, and shown as an error when
            // it comes from a click.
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
            // Set after the fill; it stays empty when the serial could not be read.
            formSerial_ = read.serial;
            regBinder_.reset();
            showFnStatus(read.reading.value().Fn);
        });
}

void RegistrationTab::onReadRegistration() {
    if (DeviceSession session = ctx_.connectedDevice()) readForm(session, false);
}

void RegistrationTab::runFormOperation(const FormOperation& op) {
    FiscalStart start = beginFiscal(ctx_, op.operation);
    if (!start) return;
    // Copies the control values into the model before it is checked.
    regBinder_.submit();
    Result<std::vector<int64_t>> reasons = op.check(regViewModel_);
    if (!reasons.ok()) {
        ctx_.dialogs().showError("Ошибка", reasons.error().message());
        return;
    }
    // The request is built before any device work, so edits made while the question is open do not
    // change what is sent.
    const PendingOperation pending{&op, app::fillRequestFromModel(regViewModel_, op.reregistration), reasons.value(),
                                   formSerial_};
    // The question names the register as it answers now; the operation then
    // runs on that same connection or not at all.
    const DeviceSession session = start.session;
    // The session and hold are copied out first. `start` is moved into the callback within the
    // same call, and the order in which arguments are evaluated is unspecified.
    ExclusiveHold hold = start.hold;
    ctx_.runOn(
        session,
        [pending](driver::Driver& device) {
            return app::readFiscalPreview(device, pending.op->operation, pending.request, pending.reasons);
        },
        [this, pending, start = std::move(start)](const app::FiscalPreview& preview) mutable {
            // Checked only after the preview, because the register's factory number comes from it.
            if (Error err = formBelongsTo(pending, preview)) {
                ctx_.dialogs().showError("Ошибка", err.message());
                return;
            }
            if (!ctx_.dialogs().askYesNo(app::kConfirmTitle, app::fiscalQuestion(preview), DialogIcon::Warning)) {
                return;
            }
            // The question is modal, and the connection can change while it is open.
            if (!ctx_.isCurrent(start.session)) {
                ctx_.log("Подключение сменилось, пока был открыт вопрос: «%s» не выполнена.",
                         fiscalOperationName(pending.op->operation));
                return;
            }
            // Taken before `start` is moved into `runFiscal`.
            const std::string serial = start.session.serial;
            runFiscal(
                ctx_, std::move(start), [pending](driver::Driver& device) { return pending.op->run(device, pending); },
                [this, serial](const app::RegistrationOutcome& outcome) {
                    // A document made from this form ties the form to its register.
                    if (outcome.Response) formSerial_ = serial;
                    if (outcome.Report) showReport(*outcome.Report);
                });
        },
        std::move(hold));
}

void RegistrationTab::onRegister() { runFormOperation(kRegisterOperation); }
void RegistrationTab::onReregister() { runFormOperation(kReregisterOperation); }
void RegistrationTab::onReplaceFn() { runFormOperation(kReplaceFnOperation); }

void RegistrationTab::onCloseFn() {
    FiscalStart start = beginFiscal(ctx_, app::FiscalOperation::FnClosing);
    if (!start) return;
    // The question tells of an open shift or unsent documents, read first.
    const DeviceSession session = start.session;
    // Copied out before `start` is moved, for the same reason as in `runFormOperation`.
    ExclusiveHold hold = start.hold;
    ctx_.runOn(
        session, [](driver::Driver& device) { return app::readClosingPreflight(device); },
        [this, start = std::move(start)](const app::ClosingPreflight& preflight) mutable {
            // The question shows the preflight's findings, so it comes after the read.
            if (!ctx_.dialogs().askYesNo(app::kConfirmTitle, app::closeFnQuestion(preflight), DialogIcon::Warning)) {
                return;
            }
            if (!ctx_.isCurrent(start.session)) {
                ctx_.log("Подключение сменилось, пока был открыт вопрос: «Закрытие ФН» не выполнено.");
                return;
            }
            runFiscal(
                ctx_, std::move(start), [](driver::Driver& device) { return app::runFnClosing(device); },
                [this](const app::CloseFnOutcome& outcome) {
                    if (outcome.Report) showReport(*outcome.Report);
                });
        },
        std::move(hold));
}

void RegistrationTab::onSelectReasons() {
    // Keeps the current edits, which the `reset` after the dialog would otherwise overwrite.
    regBinder_.submit();
    auto [reasons, accepted] = RunReasonDialog(window(), regViewModel_.Reasons);
    if (!accepted) return;
    // Cancel never reaches here, so the reasons chosen earlier stay.
    regViewModel_.Reasons = reasons;
    regBinder_.reset();
}

void RegistrationTab::onCalcRNM() {
    regBinder_.submit();
    // The INN is checked before any dialog or device work.
    Result<std::string> inn = app::innForRnm(regViewModel_.INN);
    if (!inn.ok()) {
        ctx_.dialogs().showError("Ошибка", inn.error().message());
        return;
    }
    auto open = [this, inn = inn.value()](const std::string& serial) {
        runRnmGenerationDialog(window(), ctx_.dialogs(), inn, serial, [this](const std::string& rnm) {
            // The generated RNM replaces the form's value and is shown at once through `reset`.
            regViewModel_.RNM = rnm;
            regBinder_.reset();
        });
    };
    DeviceSession session = ctx_.currentDevice();
    if (!session) {
        // With no register, the dialog opens with an empty factory number.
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

void RegistrationTab::onCheckOfd() { RunOfdCheck(ctx_, this); }

void RegistrationTab::onRefreshFnInfo() {
    // A failure only goes to the log; the FN fields keep their last values.
    ctx_.runOnDevice([](driver::Driver& device) { return app::readFnInfo(device); },
                     [this](const Result<driver::FnStatus>& fn) {
                         if (!fn.ok()) {
                             ctx_.log("Ошибка обновления ФН: %v", fn.error());
                             return;
                         }
                         showFnStatus(fn);
                     });
}

// The caller owns the returned tab.
QWidget* GetRegistrationTab(WindowContext& ctx) { return new RegistrationTab(ctx); }

}  // namespace ts::gui
