// The information tab: the device summary, the power indicator and the four
// quick printer operations.
#include <QLabel>
#include <QPlainTextEdit>

#include <thread>

#include "app/info_rows.h"
#include "gui/log_panel.h"
#include "gui/main_window.h"

namespace ts::gui {
namespace {

// The summary's lines end in CR LF; the text view wants plain line feeds.
QString displayText(const std::string& text) {
    QString shown = QString::fromStdString(text);
    shown.replace("\r\n", "\n");
    return shown;
}

}  // namespace

void MainWindow::refreshInfo() {
    std::shared_ptr<driver::Driver> device = currentDriver();
    if (!device) return;
    post([this] { infoText->setPlainText(QString::fromUtf8("Загрузка данных...")); });
    startTask([this, device] {
        const app::InfoText info = app::readInfoText(*device);
        post([this, info] {
            infoText->setPlainText(displayText(info.text));
            if (info.unsentDocs) ofdCountLabel->setText(QString::fromStdString(app::ofdCountLabelText(*info.unsentDocs)));
        });
    });
}

void MainWindow::updateKktInfoPanel(const app::KktPanelStatus& status) {
    post([this, normal = status.PowerFlag] { showPowerFlag(normal); });
}

void MainWindow::showPowerFlag(bool normal) {
    powerIndicator->setText(QString::fromUtf8(normal ? "⦿" : "○"));
    QPalette p = powerIndicator->palette();
    p.setColor(QPalette::WindowText, normal ? QColor(0, 200, 0) : QColor(255, 0, 0));
    powerIndicator->setPalette(p);
    powerIndicator->update();
    powerIndicator->setToolTip(QString::fromUtf8(normal ? "Питание в норме" : "ВНИМАНИЕ: Произошла перезагрузка ККТ!"));
}

void MainWindow::runOnDevice(std::function<void(driver::Driver&)> steps) {
    std::shared_ptr<driver::Driver> device = currentDriver();
    if (!device) return;
    startTask([device, steps = std::move(steps)] { steps(*device); });
}

void MainWindow::onPrintX() {
    runOnDevice([](driver::Driver& d) {
        if (Error err = d.PrintXReport()) logMsg("Error X: %v", err);
    });
}

void MainWindow::onPrintCopy() {
    runOnDevice([](driver::Driver& d) { (void)d.PrintLastDocument(); });
}

void MainWindow::onPrintZ() {
    if (!currentDriver()) return;
    if (!deps_.dialogs->askYesNo("Подтверждение", "Закрыть смену?", DialogIcon::None)) return;
    runOnDevice([this](driver::Driver& d) {
        (void)d.CloseShift("Admin");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        (void)d.PrintLastDocument();
        refreshInfo();
    });
}

void MainWindow::onFeedAndCut() {
    runOnDevice([](driver::Driver& d) {
        (void)d.Feed(5);
        (void)d.Cut();
    });
}

}  // namespace ts::gui
