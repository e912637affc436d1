/*
 * Builds the fixed-size window from top to bottom: the connection bar, three page tabs and the log
 * panel, all sharing the one WindowContext created first. The constructor wires each link between
 * them: connection changes go to every page, and the log panel's save signals go to the saving
 * functions. Device readiness goes to the info page's refresh, and log lines go to the panel
 * through the context's poster. The destructor detaches the log target before it releases the
 * device and shuts the context down. Closing asks the engineer first whenever the context reports
 * something still under way.
 */
#include "gui/window/main_window.h"

#include <QCloseEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "gui/info/info_tab.h"
#include "gui/widgets/layout_helpers.h"
#include "gui/widgets/qt_text.h"
#include "gui/window/log.h"
#include "gui/window/log_panel.h"
#include "gui/window/support_saving.h"
#include "gui/window/trace_saving.h"
#include "gui/registration/registration_tab.h"
#include "gui/service/service_tab.h"
#include "gui/window/ui_poster.h"
#include "gui/window/window_context.h"

namespace ts::gui {
namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 600;
// The tab widget takes what the log panel leaves: 500 with the log collapsed,
// less with the 150-pixel log group shown, since both cannot fit in 600.
constexpr int kTabsMaxHeight = 500;
const char* const kCloseDuringFiscalQuestion =
    "\n\nЗакрыть программу, не дождавшись результата? Программа его уже не покажет: сделан ли документ, "
    "покажет только ФН ККТ.";

}  // namespace

// The context is built in the initializer, before any child widget, because the bar and every page
// take it by reference.
MainWindow::MainWindow(WindowDeps deps)
    : ctx_(std::make_unique<WindowContext>(this, std::move(deps.dialogs), std::move(deps.trace))) {
    setWindowTitle(kWindowTitle);
    resize(kWidth, kHeight);
    setMinimumSize(kWidth, kHeight);
    // Minimum and maximum equal to the start size pin the window at 400 by 600 pixels.
    setMaximumSize(kWidth, kHeight);

    auto* layout = new QVBoxLayout(this);
    setMargins(layout, 0, 5);

    bar_ = new ConnectionBar(*ctx_, std::move(deps.connection));
    layout->addWidget(bar_);

    tabs_ = new QTabWidget;
    tabs_->setObjectName("tabs");
    tabs_->setMaximumHeight(kTabsMaxHeight);
    info_ = new InfoTab(*ctx_);
    auto* registration = new RegistrationTab(*ctx_);
    auto* service = new ServiceTab(*ctx_);
    tabs_->addTab(info_, qs("Информация"));
    tabs_->addTab(registration, qs("Регистрация"));
    tabs_->addTab(service, qs("Сервис"));
    layout->addWidget(tabs_, 1);

    // Every page follows the connected register: the one place they are told.
    ctx_->onConnectionChanged(this, [info = info_, registration, service](bool connected) {
        info->followConnection(connected);
        registration->followConnection(connected);
        service->followConnection(connected);
    });

    log_ = new LogPanel;
    layout->addWidget(log_);
    connect(log_, &LogPanel::saveTraceRequested, this, [this] { saveTraceWithDialog(*ctx_); });
    // The support save receives the panel's current text, with its time stamps, as it is at the
    // moment of the click.
    connect(log_, &LogPanel::saveSupportRequested, this, [this] { saveSupportWithDialog(*ctx_, log_->text()); });

    bar_->setOnDeviceReady([info = info_] { info->refreshInfo(); });
    // The panel pointer is captured raw. Lines posted through the context's poster reach showLine
    // on the window thread, and the destructor clears this target before the panel is destroyed
    // with the window's children.
    setLogTarget(ctx_->poster(), [panel = log_](const std::string& stamp, const std::string& message) {
        panel->showLine(stamp, message);
    });
}

MainWindow::~MainWindow() {
    // Cleared first, so no line is posted to the panel while the device is released and the
    // context shut down; later lines go to the diagnostic log instead.
    clearLogTarget(ctx_->poster().get());
    bar_->releaseDevice();
    ctx_->shutDown();
}

void MainWindow::showTab(int index) { tabs_->setCurrentIndex(index); }

void MainWindow::closeEvent(QCloseEvent* event) {
    // A fiscal operation still running would end unseen: the engineer decides.
    const std::string wait = ctx_->connectionWait();
    // A non-empty wait text, followed by the question, becomes the warning. Answering no ignores
    // the event, and the window stays open.
    if (!wait.empty() && !ctx_->dialogs().askYesNo("Подтверждение", wait + kCloseDuringFiscalQuestion,
                                                   DialogIcon::Warning)) {
        event->ignore();
        return;
    }
    // The device is released on an accepted close as well as in the destructor.
    bar_->releaseDevice();
    event->accept();
}

}  // namespace ts::gui
