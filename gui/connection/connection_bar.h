// The connection bar: the target list, connect and disconnect, clearing the
// saved profiles, the network search, and the status row of the connected
// device.
#pragma once

#include <QGroupBox>

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/connection/connection_sequence.h"
#include "app/connection/kkt_monitor.h"
#include "app/discovery/network_scanner.h"
#include "common/error.h"
#include "driver/config.h"
#include "driver/driver.h"

class QComboBox;
class QPushButton;

namespace ts::gui {

class KktStatusPanel;
class WindowContext;

struct ConnectionBarDeps {
    // The serial ports present; empty: listSerialPorts().
    std::function<std::vector<std::string>()> serialPorts;
    // The network search's system steps and limits.
    app::ScanSettings scanSettings;
    // Creates the driver and connects; empty: app::connectDevice.
    std::function<Result<std::shared_ptr<driver::OrvekDriver>>(const driver::Config&)> connectDevice;
    // The power monitor's delays (tests shorten them).
    app::MonitorTiming monitorTiming;
};

class ConnectionBar : public QGroupBox {
    Q_OBJECT
public:
    ConnectionBar(WindowContext& ctx, ConnectionBarDeps deps, QWidget* parent = nullptr);

    // Types `target` into the combo and presses the action button; nothing
    // while a fiscal operation holds the connection.
    void connectTo(const std::string& target);
    // A connect, a search or a clearing of the profiles is under way.
    bool busy() const { return connecting_ || searching_ || scanBoxOpen_ || clearing_; }
    // Runs on the connect task once the new device has been identified.
    void setOnDeviceReady(std::function<void()> fn) { onDeviceReady_ = std::move(fn); }
    // Forgets the device at once and, on a task, stops its monitor and
    // disconnects it; the next connect waits for that. Window thread.
    void releaseDevice();

    std::vector<std::string> getInitialDeviceList() const;
    // Window thread: the target list rebuilt, its first entry chosen when
    // nothing is.
    void refreshDeviceList();

private:
    // The one place that derives the caption and what is enabled.
    void updateUIState();
    void onDeviceSelectionChanged();
    void onDeviceTextChanged();
    void onActionBtnClicked();
    void onClearProfiles();

    void startConnect(const std::string& text);
    void connectTask(const driver::Config& config);
    void failConnect(const Error& err);
    void onConnectSuccess(const std::shared_ptr<driver::Driver>& device, const driver::Config& config,
                          const app::DeviceIdentity& identity);
    void disconnectDevice();
    void startNetworkScan();
    void setItems(const std::vector<std::string>& items);
    void showFromStart();

    WindowContext& ctx_;
    ConnectionBarDeps deps_;
    std::function<void()> onDeviceReady_;
    QComboBox* deviceCombo_;
    QPushButton* actionBtn_;
    QPushButton* clearProfilesBtn_;
    KktStatusPanel* statusPanel_;
    // The connected device's power monitor, held beside the driver and
    // stopped before it is disconnected; window thread.
    std::unique_ptr<app::KktMonitor> monitor_;

    bool connecting_ = false;
    bool searching_ = false;
    bool scanBoxOpen_ = false;  // the search's result box: the button waits for it
    bool clearing_ = false;
    // Set while the last device released is being disconnected.
    std::shared_future<void> released_;
};

}  // namespace ts::gui
