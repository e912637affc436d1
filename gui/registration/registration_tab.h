// The "Регистрация" page: the registration form, reading it from the
// device, the fiscal operations and their reports, the reasons and RNM
// dialogs, and the FN summary with its OFD buttons. The buttons stay
// enabled; each handler checks for a device itself. The form belongs to the
// connected register: it is cleared on every connect and disconnect and read
// again from the new register, and a fiscal operation refuses a form read
// from another one.
#pragma once

#include <QWidget>

#include <memory>
#include <string>

#include "app/fiscal/fiscal_operations.h"
#include "app/registration/reg_view_model.h"
#include "app/registration/reports.h"
#include "driver/driver.h"
#include "gui/widgets/form_binder.h"
#include "gui/window/window_context.h"

class QLabel;

namespace ts::gui {

class RegistrationTab : public QWidget {
    Q_OBJECT
public:
    explicit RegistrationTab(WindowContext& ctx, QWidget* parent = nullptr);

    // The form's model as last submitted or filled (window thread).
    const app::RegViewModel& model() const { return regViewModel_; }

    // The factory number of the register the form was read from (or made a
    // document on); empty while the form is typed or cleared.
    const std::string& formSerial() const { return formSerial_; }

    // Window thread, after every connect and disconnect: clears the form and,
    // when connected, reads it from the new register.
    void followConnection(bool connected);

    void onReadRegistration();
    void onRegister();
    void onReregister();
    void onReplaceFn();
    void onCloseFn();
    void onSelectReasons();
    void onCalcRNM();
    void onSendToOfd();
    void onCheckOfd();
    void onRefreshFnInfo();

    // Registration, re-registration and FN replacement: the operation and
    // what a click takes from the form.
    struct FormOperation;
    struct PendingOperation;

private:
    // Reads the form from the register of `session`; `onConnect`: a failure
    // is a log line instead of a box.
    void readForm(const DeviceSession& session, bool onConnect);
    // Window thread: shows the FN fields and recolours the phase label.
    void showFnStatus(const Result<driver::FnStatus>& fn);
    void showReport(const app::ReportMeta& meta);
    // Registration, re-registration or FN replacement from the click to the
    // outcome: checks, pre-flight read, the question, the operation.
    void runFormOperation(const FormOperation& op);

    WindowContext& ctx_;
    app::RegViewModel regViewModel_;
    std::string formSerial_;
    FormBinder regBinder_;
    QLabel* fnPhaseLabel_ = nullptr;
};

// A new page each call, for the main window's tabs; `ctx` gives it the
// current driver, tasks, the window thread and the dialogs.
QWidget* GetRegistrationTab(WindowContext& ctx);

}  // namespace ts::gui
