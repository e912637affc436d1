// The "Регистрация" page: the registration form, reading it from the
// device, the fiscal operations and their reports, the reasons and RNM
// dialogs, and the FN summary with its OFD buttons. The buttons stay
// enabled; each handler checks for a device itself.
#pragma once

#include <QWidget>

#include <memory>

#include "app/reg_view_model.h"
#include "app/reports.h"
#include "driver/driver.h"
#include "gui/form_binder.h"

class QLabel;

namespace ts::gui {

class WindowContext;

class RegistrationTab : public QWidget {
    Q_OBJECT
public:
    explicit RegistrationTab(WindowContext& ctx, QWidget* parent = nullptr);

    // The form's model as last submitted or filled (window thread).
    const app::RegViewModel& model() const { return regViewModel_; }

    // Window thread, after every connect and disconnect.
    void followConnection(bool connected);

    void onReadRegistration();
    void onRegister();
    void onReregister();
    void onReplaceFn();
    void onCloseFn();
    void onSelectReasons();
    void onCalcRNM();
    void onSendToOfd();
    void onRefreshFnInfo();

    // Reads the FN status into the FN fields on a task of the window; the
    // error of the read, when it failed.
    Error RefreshFnInfo(driver::Driver& driver);

private:
    void buildPage(QWidget* page);
    // The current driver, or the "Нет подключения к ККТ" box and nothing.
    std::shared_ptr<driver::Driver> connectedDriver();
    // Window thread: shows the FN fields and recolours the phase label.
    void showFnStatus(const Result<driver::FnStatus>& fn);
    void showReport(const app::ReportMeta& meta);

    WindowContext& ctx_;
    app::RegViewModel regViewModel_;
    FormBinder regBinder_;
    QLabel* fnPhaseLabel_ = nullptr;
};

// A new page each call, for the main window's tabs; `ctx` gives it the
// current driver, tasks, the window thread and the dialogs.
QWidget* GetRegistrationTab(WindowContext& ctx);

}  // namespace ts::gui
