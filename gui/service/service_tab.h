// The "Сервис" page: reading every service setting into the form, the
// review and writing of what was changed, the cliche editor, the two clocks
// and the service operations. Its controls are built the first time the page
// is shown; the view model, the clocks and the first read run from the start,
// and every handler checks that a control exists before it touches it.
#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "app/service/service_button.h"
#include "app/service/service_operations.h"
#include "app/service/service_state.h"
#include "app/service/service_tables.h"
#include "app/service/service_view_model.h"
#include "app/service/service_write.h"
#include "gui/widgets/form_binder.h"
#include "gui/service/service_page.h"

class QTimer;

namespace ts::gui {

class ClicheModel;
class WindowContext;

class ServiceTab : public QWidget {
    Q_OBJECT
public:
    explicit ServiceTab(WindowContext& ctx, QWidget* parent = nullptr);

    // Window thread.
    const app::ServiceViewModel& model() const { return serviceViewModel_; }
    const app::ServiceSettingsState& state() const { return state_; }
    // The controls once built (ensureBuilt), else nothing.
    const ServiceControls* controls() const { return controls_ ? &*controls_ : nullptr; }
    void ensureBuilt();
    // Window thread, after every connect and disconnect: the form, the
    // settings read and the pending edits of the register before are dropped
    // (the log says how many edits), and a register connected is read at
    // once when the page is shown, else when it is next shown.
    void followConnection(bool connected);

    void onServiceAction();
    void onReadAllSettings();
    void onWriteAllParameters();
    void recalcChanges();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void wireControls();
    void loadServiceInitial();
    void startClocks();
    void pcClockStep();
    void kktClockStep();
    void checkTimeDifference(const std::string& targetText);

    void showButton(const app::ServiceButton& button);
    void highlightLabels(const std::vector<settings::Change>& changes);
    // The form shows the view model ("Баз. СНО:" its item list too), without
    // the change handlers taking it for edits.
    void resetForm();
    // The whole page shows the view model and the state: the form, the
    // cliche rows and editor, the action button and the marked labels.
    void showForm();
    // A read under way, if any, is superseded: its result will not be shown.
    void supersedeRead();
    void finishRead(const app::DeviceSettings& read, const std::string& header);
    void ApplyChangesPipeline(std::vector<settings::Change> changes);
    void showWriteSummary(const app::ServiceWriteSummary& summary);

    void onSyncTime();
    void onTechReset();
    void onOneClick(const app::ServiceOperation& operation);
    void checkOfdClientChange();
    void onClicheSelectionChanged();
    void onApplyClicheLine();
    void onClicheTypeSwitched();

    WindowContext& ctx_;
    app::ServiceViewModel serviceViewModel_;
    app::ServiceSettingsState state_;
    FormBinder serviceBinder_;
    FormBinder clicheBinder_;
    ClicheModel* clicheModel_ = nullptr;  // built with the controls
    std::optional<ServiceControls> controls_;
    // Set while the binder resets the controls: their change signals are not edits.
    bool resetting_ = false;
    // The action button's caption and state, kept while it is not built.
    app::ServiceButton button_{"Считать", true};
    QTimer* pcClockTicker_ = nullptr;
    QTimer* kktClockTicker_ = nullptr;
    // The connection whose settings are being read, while a read runs.
    std::optional<uint64_t> readingConnection_;
    // Counts reads and what supersedes them (a write, a connection change):
    // a read's result shows only while nothing came after it.
    uint64_t formGeneration_ = 0;
    // A register connected while the page was hidden: it is read when shown.
    bool readWhenShown_ = false;
    // The review is open; a connection change meanwhile waits for it to close.
    bool reviewOpen_ = false;
    std::optional<bool> followAfterReview_;
};

// A new page each call, for the main window's tabs; `ctx` gives it the
// current driver, tasks, the window thread and the dialogs.
QWidget* GetServiceTab(WindowContext& ctx);

}  // namespace ts::gui
