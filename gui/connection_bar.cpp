// The connection bar: target list, connect, disconnect, clearing profiles and
// the network search.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <chrono>

#include "app/connection_profiles.h"
#include "app/connection_target.h"
#include "app/profile_config.h"
#include "app/kkt_monitor.h"
#include "driver/orvek_driver.h"
#include "gui/log_panel.h"
#include "gui/main_window.h"
#include "gui/serial_ports.h"
#include "gui/target_list.h"
#include "gui/ui_poster.h"

namespace ts::gui {
namespace {

// Trims whitespace before any comparison, so text of spaces only counts as empty.
std::string trimmed(const QString& text) { return text.trimmed().toStdString(); }

// Text starting with "SN" is read as a profile line; anything shorter than two characters never
// is.
bool namesProfile(const std::string& text) { return text.size() >= 2 && text.compare(0, 2, "SN") == 0; }

// The combo's signals keep the action button's caption in step.
void setItems(QComboBox* combo, const std::vector<std::string>& items) {
    combo->clear();
    for (const auto& item : items) combo->addItem(QString::fromStdString(item));
}

}  // namespace

std::vector<std::string> MainWindow::getInitialDeviceList() const {
    // A port lister supplied in deps_ wins over the real one when set.
    std::vector<std::string> ports = deps_.serialPorts ? deps_.serialPorts() : listSerialPorts();
    return buildTargetList(app::GetProfiles(), std::move(ports));
}

// Connected: the button disconnects and the combo is locked. Otherwise the caption follows the
// trimmed combo text, e.g. empty text or the search entry gives the search caption, and anything
// else gives the connect caption.
void MainWindow::updateUIState() {
    if (currentDriver()) {
        actionBtn->setText(QString::fromUtf8("Отключить"));
        deviceCombo->setEnabled(false);
    } else {
        deviceCombo->setEnabled(true);
        const std::string text = trimmed(deviceCombo->currentText());
        const bool search = text.empty() || text == kSearchEntry;
        actionBtn->setText(QString::fromUtf8(search ? "Искать" : "Подключить"));
    }
    // Re-enables the button on every path, undoing setControlsEnabled(false), the scan's disabling
    // and the clearing's disabling.
    actionBtn->setEnabled(true);
}

void MainWindow::refreshDeviceList() {
    setItems(deviceCombo, getInitialDeviceList());
    // Selects the first entry when the rebuild left nothing chosen.
    if (deviceCombo->currentIndex() < 0 && deviceCombo->count() > 0) deviceCombo->setCurrentIndex(0);
    // Show a long profile line from its start ("SN…").
    deviceCombo->lineEdit()->setCursorPosition(0);
}

void MainWindow::setControlsEnabled(bool enabled) {
    deviceCombo->setEnabled(enabled);
    actionBtn->setEnabled(enabled);
}

// While connected the combo is locked and the disconnect caption must stay, so selection changes
// are ignored.
void MainWindow::onDeviceSelectionChanged() {
    if (!currentDriver()) updateUIState();
}

void MainWindow::onDeviceTextChanged() { updateUIState(); }

// A profile line is looked up by its serial number. If no profile matches, or the text is not a
// profile line, the text itself is parsed and a parse error is returned unchanged. Either way the
// timeout is then forced to 3000, overriding the profile's or parsed value.
Result<driver::Config> MainWindow::configForTarget(const std::string& text) {
    driver::Config config;
    bool fromProfile = false;
    if (namesProfile(text)) {
        if (app::ProfileRef profile = app::FindProfile(app::extractSNFromProfileString(text))) {
            logMsg("Подключение по профилю: %s...", profile->SerialNumber);
            config = app::configFromProfile(*profile);
            fromProfile = true;
        } else {
            logMsg("[WARN] Профиль не найден, пробуем парсить строку...");
        }
    }
    if (!fromProfile) {
        auto typed = app::configFromTarget(text);
        if (!typed.ok()) return typed.error();
        config = typed.value();
    }
    config.Timeout = 3000;
    // Device lines are shown as they are, never read as a format.
    config.logger = [](const std::string& line) { logUnchanged(line); };
    return config;
}

void MainWindow::onActionBtnClicked() {
    if (currentDriver()) {
        disconnectDevice();
        return;
    }
    const std::string text = trimmed(deviceCombo->currentText());
    // The choice follows the caption updateUIState set, so empty text or the search entry starts a
    // search instead of a connect.
    if (actionBtn->text() == QString::fromUtf8("Искать")) {
        startNetworkScan();
        return;
    }
    auto target = configForTarget(text);
    if (!target.ok()) {
        // Refused before anything is dialled, reported like a failed connection.
        logMsg("ОШИБКА: %v", target.error());
        deps_.dialogs->showError("Ошибка", "Не удалось подключиться: " + target.error().message());
        return;
    }
    const driver::Config config = target.value();
    logMsg("Соединение с %s...", app::getConnString(config));
    // The controls stay disabled until connectTask posts back either a failure or the connected
    // state.
    setControlsEnabled(false);
    startTask([this, config] { connectTask(config); });
}

// Runs on a task because Connect may block; every widget change is posted back to the window
// thread.
void MainWindow::connectTask(driver::Config config) {
    auto device = std::make_shared<driver::OrvekDriver>(config);
    if (Error err = device->Connect()) {
        post([this, err] {
            logMsg("ОШИБКА: %v", err);
            deps_.dialogs->showError("Ошибка", "Не удалось подключиться: " + err.message());
            setControlsEnabled(true);
            updateUIState();
        });
        return;
    }
    // Upcast to the base driver type the window stores as its current driver.
    std::shared_ptr<driver::Driver> connected = device;
    // The driver is set on the window thread, turning the button into a disconnect button before
    // the device is read.
    post([this, connected, config] {
        setCurrentDriver(connected);
        updateUIState();
        // The rest of the connect task, now that currentDriver is set.
        startTask([this, connected, config] {
            onConnectSuccess(connected, config);
            refreshInfo();
        });
    });
}

// Identifies the device, saves a profile for it, sets its power flag, then posts the monitor start
// and the status row. A failed read falls back to an empty model, a default version or zero unsent
// documents.
void MainWindow::onConnectSuccess(const std::shared_ptr<driver::Driver>& device, const driver::Config& config) {
    logMsg("[SYSTEM] Подключение установлено. Чтение информации...");
    const std::string model = device->GetModel().valueOr("");
    const driver::VersionInfo version = device->GetVersion().valueOr({});
    const auto shift = device->GetShiftStatus();
    const int64_t unsent = shift.ok() ? shift.value().Ofd.Count : 0;
    logMsg("[INFO] %s, SN: %s, FW: %s", model, version.Serial, version.Version);

    // The profile records how this device was reached, keyed by its serial number, with the
    // current time as its last use.
    app::ConnectionProfile profile;
    profile.SerialNumber = version.Serial;
    profile.ConnectionType = config.ConnectionType;
    profile.ComName = config.ComName;
    profile.BaudRate = config.BaudRate;
    profile.IPAddress = config.IPAddress;
    profile.TCPPort = config.TCPPort;
    profile.FirmwareVer = version.Version;
    profile.ModelName = model;
    profile.LastUsed = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
    // Saved on a separate task; the list is rebuilt on the window thread afterwards whether or not
    // the save succeeded.
    startTask([this, profile] {
        (void)app::UpsertProfile(profile);  // the store logs its own failure
        post([this] { refreshDeviceList(); });
    });

    // A failure here is only logged; the connection stays up.
    if (Error err = device->SetPowerFlag(1)) logMsg("[WARN] Не удалось установить флаг питания: %v", err);

    // On the window thread, where a disconnect also runs: a device
    // disconnected meanwhile gets no monitor and no status row.
    post([this, device, model, serial = version.Serial, unsent] {
        if (currentDriver() != device) return;
        app::StartMonitor(device, model, serial, unsent);
        // The monitor's callback runs off the window thread, so it posts the power flag through
        // poster_ to the window.
        app::SetUpdateCallback([poster = poster_, window = this](app::KktPanelStatus status) {
            poster->post([window, normal = status.PowerFlag] { window->showPowerFlag(normal); });
        });
        modelLabel->setText(QString::fromStdString(model));
        serialLabel->setText(QString::fromStdString("SN: " + serial));
        ofdCountLabel->setText(QString::fromStdString(ts::format("ОФД: %d", unsent)));
        // Sets the indicator's text colour to the same green the status panel uses for a normal
        // power flag.
        QPalette p = powerIndicator->palette();
        p.setColor(QPalette::WindowText, QColor(0, 200, 0));
        powerIndicator->setPalette(p);
        powerIndicator->update();
        kktStatusPanel->show();
    });
}

// Does nothing without a device. The monitor is stopped before the disconnect, and the
// disconnect's error is ignored.
void MainWindow::releaseDevice() {
    std::shared_ptr<driver::Driver> device = currentDriver();
    if (!device) return;
    // No poll may reach the device once it is disconnected.
    app::StopMonitor();
    (void)device->Disconnect();
    setCurrentDriver(nullptr);
}

void MainWindow::disconnectDevice() {
    releaseDevice();
    // Hides the status row so no details of the previous device stay visible.
    kktStatusPanel->hide();
    updateUIState();
    logMsg("Отключено.");
}

void MainWindow::onClearProfiles() {
    if (!deps_.dialogs->askYesNo("Подтверждение", "Очистить все профили?", DialogIcon::Question)) return;
    // Only the action button is disabled while clearing; updateUIState re-enables it whether or
    // not the clearing failed.
    actionBtn->setEnabled(false);
    // Clearing runs on a task; its outcome is shown on the window thread, and the list is rebuilt
    // only on success.
    startTask([this] {
        const Error err = app::ClearProfiles();
        post([this, err] {
            if (err) {
                deps_.dialogs->showError("Ошибка", err.message());
            } else {
                logMsg("Профили очищены.");
                refreshDeviceList();
            }
            updateUIState();
        });
    });
}

// Wires the scan's callbacks to the window and runs the scan on a task. Each callback that touches
// widgets or dialogs posts to the window thread.
void MainWindow::startNetworkScan() {
    app::ScanCallbacks callbacks;
    callbacks.log = [](const std::string& line) { logUnchanged(line); };
    callbacks.message = [this](const std::string& title, const std::string& text, app::MessageKind kind) {
        post([this, title, text, kind] {
            deps_.dialogs->showMessage(
                title, text, kind == app::MessageKind::Warning ? DialogIcon::Warning : DialogIcon::Information);
        });
    };
    callbacks.addTargets = [this](const std::vector<std::string>& entries) {
        post([this, entries] {
            // The list is rebuilt from profiles and ports each time, so entries from an earlier
            // callback are not kept.
            setItems(deviceCombo, withFoundTargets(getInitialDeviceList(), entries));
            // Selects and shows the first found entry, so the caption becomes the connect caption
            // for it.
            deviceCombo->setCurrentIndex(deviceCombo->findText(QString::fromStdString(entries.front())));
            deviceCombo->setEditText(QString::fromStdString(entries.front()));
        });
    };
    // The Scanning state disables the button with a progress caption; any other state hands the
    // button back to updateUIState.
    callbacks.button = [this](app::ScanButtonState state) {
        post([this, state] {
            if (state == app::ScanButtonState::Scanning) {
                actionBtn->setEnabled(false);
                actionBtn->setText(QString::fromUtf8("Сканирование..."));
            } else {
                updateUIState();
            }
        });
    };
    // The callbacks and scan settings are copied into the task, and the scan's result is
    // discarded.
    startTask([callbacks, settings = deps_.scanSettings] { (void)app::runNetworkScan(callbacks, settings); });
}

}  // namespace ts::gui
