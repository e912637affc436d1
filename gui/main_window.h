// The main window: the connection bar, the tabs and the log panel, with the
// workflows behind them. Controls change only on the window thread; device
// calls run on the window's task pool, each task keeping the driver it
// started with.
#pragma once

#include <QThreadPool>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/kkt_monitor.h"
#include "app/network_scanner.h"
#include "driver/config.h"
#include "driver/driver.h"
#include "gui/dialogs.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace ts::gui {

class ElidedLabel;
class UiPoster;

inline const char* const kWindowTitle = "Orvek Driver Utility";

struct WindowDeps {
    // Message boxes and questions; empty: QMessageBox over the window.
    std::shared_ptr<Dialogs> dialogs;
    // The serial ports present; empty: listSerialPorts().
    std::function<std::vector<std::string>()> serialPorts;
    // The network search's system steps and limits.
    app::ScanSettings scanSettings;
};

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(WindowDeps deps = {});
    ~MainWindow() override;

    // The connected device's driver; empty when none. Readable from any thread.
    std::shared_ptr<driver::Driver> currentDriver() const;

    // Connection bar.
    std::vector<std::string> getInitialDeviceList() const;
    void updateUIState();
    void refreshDeviceList();
    void setControlsEnabled(bool enabled);
    void onDeviceSelectionChanged();
    void onDeviceTextChanged();
    void onActionBtnClicked();
    void onClearProfiles();

    // Information tab; refreshInfo and updateKktInfoPanel from any thread.
    void refreshInfo();
    void updateKktInfoPanel(const app::KktPanelStatus& status);
    void onPrintX();
    void onPrintCopy();
    void onPrintZ();
    void onFeedAndCut();

    // Log panel.
    void toggleLog();

    // Runs `fn` on the window thread, after what is already posted.
    void post(std::function<void()> fn);
    // Background tasks still running or queued (tests wait for none).
    int pendingTasks() const;

    // Named controls.
    QComboBox* deviceCombo = nullptr;
    QPushButton* actionBtn = nullptr;
    QPushButton* clearProfilesBtn = nullptr;
    QWidget* kktStatusPanel = nullptr;
    QLabel* modelLabel = nullptr;
    QLabel* serialLabel = nullptr;
    QLabel* ofdCountLabel = nullptr;
    QLabel* powerIndicator = nullptr;
    QTabWidget* tabs = nullptr;
    QPushButton* refreshBtn = nullptr;
    QPlainTextEdit* infoText = nullptr;
    QPushButton* printXBtn = nullptr;
    QPushButton* printCopyBtn = nullptr;
    QPushButton* printZBtn = nullptr;
    QPushButton* feedCutBtn = nullptr;
    QGroupBox* logGroup = nullptr;
    QPushButton* collapseLogBtn = nullptr;
    QPlainTextEdit* logText = nullptr;
    QWidget* logBar = nullptr;
    QPushButton* expandLogBtn = nullptr;
    ElidedLabel* lastLogLabel = nullptr;
    bool logExpanded = true;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildConnectionGroup();
    QWidget* buildInfoPage();
    QWidget* buildLogArea();
    void wireHandlers();

    void setCurrentDriver(std::shared_ptr<driver::Driver> driver);
    void startTask(std::function<void()> task);
    // Runs a quick operation's device steps on a task with the current driver.
    void runOnDevice(std::function<void(driver::Driver&)> steps);

    Result<driver::Config> configForTarget(const std::string& text);
    void connectTask(driver::Config config);
    void onConnectSuccess(const std::shared_ptr<driver::Driver>& driver, const driver::Config& config);
    void disconnectDevice();
    // Stops the monitor, then disconnects and forgets the driver.
    void releaseDevice();
    void startNetworkScan();

    void showLogLine(const std::string& stamp, const std::string& message);
    void showPowerFlag(bool normal);

    WindowDeps deps_;
    std::shared_ptr<UiPoster> poster_;
    mutable std::mutex driverMu_;
    std::shared_ptr<driver::Driver> currentDriver_;
    std::atomic<int> pendingTasks_{0};
    QThreadPool tasks_;
};

// The two pages that the registration and service tabs will fill.
QWidget* GetRegistrationTab();
QWidget* GetServiceTab();

}  // namespace ts::gui
