#include "gui/connection/connection_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <future>

#include "app/connection/connection_target.h"
#include "gui/widgets/accessible_names.h"
#include "gui/connection/kkt_status_panel.h"
#include "gui/widgets/layout_helpers.h"
#include "gui/widgets/qt_text.h"
#include "gui/window/log.h"
#include "gui/connection/serial_ports.h"
#include "gui/connection/target_list.h"
#include "gui/window/ui_poster.h"
#include "gui/window/window_context.h"

namespace ts::gui {
namespace {

const char* const kConnect = "Подключить";
const char* const kDisconnect = "Отключить";
const char* const kSearch = "Искать";
const char* const kScanning = "Сканирование...";
const char* const kTargetHint = "Введите порт:скорость или IP-адрес:порт. Примеры: COM9:115200, 192.168.1.50:8200";

std::string trimmed(const QString& text) { return text.trimmed().toStdString(); }

bool isSearchText(const std::string& text) { return text.empty() || text == kSearchEntry; }

// Saves the profile of a connection; a save that fails (a folder the user
// cannot write) is said in the log, the connection stays.
void saveProfile(const app::ConnectionProfile& profile) {
    if (Error err = app::UpsertProfile(profile)) logMsg("ОШИБКА: профиль подключения не сохранён: %v", err);
}

}  // namespace

ConnectionBar::ConnectionBar(WindowContext& ctx, ConnectionBarDeps deps, QWidget* parent)
    : QGroupBox(parent), ctx_(ctx), deps_(std::move(deps)) {
    // The status row (about 270 pixels) cannot sit beside the 340 pixels of
    // the connection row in a 400-pixel window: it takes a line of its own.
    auto* rows = new QVBoxLayout(this);
    setMargins(rows, 5, 5);

    auto* connection = new QHBoxLayout;
    setMargins(connection, 0, 5);
    deviceCombo_ = new QComboBox;
    deviceCombo_->setObjectName("deviceCombo");
    deviceCombo_->setEditable(true);
    deviceCombo_->setInsertPolicy(QComboBox::NoInsert);
    // The width comes from the layout, never from a long profile line, so
    // the action button keeps room for its captions.
    deviceCombo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    deviceCombo_->setMinimumContentsLength(10);
    deviceCombo_->setMinimumWidth(220);
    deviceCombo_->setToolTip(qs(kTargetHint));
    deviceCombo_->setAccessibleName(qs("Устройство"));
    deviceCombo_->lineEdit()->setAccessibleName(qs("Устройство"));

    actionBtn_ = new QPushButton;
    actionBtn_->setObjectName("actionBtn");
    int widest = 80;
    for (const char* caption : {kConnect, kDisconnect, kSearch, kScanning}) {
        actionBtn_->setText(qs(caption));
        widest = std::max(widest, actionBtn_->sizeHint().width());
    }
    actionBtn_->setMinimumWidth(widest);
    actionBtn_->setText(qs(kConnect));

    clearProfilesBtn_ = new QPushButton(qs("\U0001F5D1\uFE0F"));
    clearProfilesBtn_->setObjectName("clearProfilesBtn");
    clearProfilesBtn_->setMaximumWidth(30);
    clearProfilesBtn_->setToolTip(qs("Очистить сохранённые профили"));
    nameSymbolButton(clearProfilesBtn_);
    connection->addWidget(deviceCombo_, 1);
    connection->addWidget(actionBtn_);
    connection->addWidget(clearProfilesBtn_);
    rows->addLayout(connection);

    statusPanel_ = new KktStatusPanel;
    rows->addWidget(statusPanel_);

    setItems(getInitialDeviceList());
    deviceCombo_->setCurrentIndex(0);
    showFromStart();

    connect(deviceCombo_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { onDeviceSelectionChanged(); });
    connect(deviceCombo_, &QComboBox::editTextChanged, this, [this] { onDeviceTextChanged(); });
    connect(actionBtn_, &QPushButton::clicked, this, [this] { onActionBtnClicked(); });
    connect(clearProfilesBtn_, &QPushButton::clicked, this, [this] { onClearProfiles(); });
    ctx_.onOfdCountChanged(this, [this](int64_t count) { statusPanel_->setOfdCount(count); });
    connect(&ctx_, &WindowContext::exclusiveChanged, this, [this] { updateUIState(); });
    updateUIState();
}

void ConnectionBar::connectTo(const std::string& target) {
    if (!ctx_.connectionWait().empty()) return;  // the register at hand stays, as for a click
    deviceCombo_->setEditText(qs(target));
    actionBtn_->click();
}

std::vector<std::string> ConnectionBar::getInitialDeviceList() const {
    std::vector<std::string> ports = deps_.serialPorts ? deps_.serialPorts() : listSerialPorts();
    return buildTargetList(app::GetProfiles(), std::move(ports));
}

void ConnectionBar::updateUIState() {
    const bool connected = ctx_.currentDriver() != nullptr;
    if (searching_ || scanBoxOpen_) {
        actionBtn_->setText(qs(kScanning));
    } else if (connected) {
        actionBtn_->setText(qs(kDisconnect));
    } else if (!connecting_) {
        const bool search = isSearchText(trimmed(deviceCombo_->currentText()));
        actionBtn_->setText(qs(search ? kSearch : kConnect));
    }
    // The combo stays usable during a search; the button waits for whatever
    // runs, so no second connect or search can start meanwhile. A fiscal
    // operation keeps its register connected until its outcome is shown.
    const QString wait = qs(ctx_.connectionWait());
    deviceCombo_->setEnabled(!connected && !connecting_ && wait.isEmpty());
    deviceCombo_->setToolTip(wait.isEmpty() ? qs(kTargetHint) : wait);
    actionBtn_->setEnabled(!busy() && wait.isEmpty());
    actionBtn_->setToolTip(wait);
}

void ConnectionBar::setItems(const std::vector<std::string>& items) {
    // The combo's signals keep the action button's caption in step.
    deviceCombo_->clear();
    for (const auto& item : items) deviceCombo_->addItem(qs(item));
}

void ConnectionBar::showFromStart() {
    // A long profile line is read from its start ("SN…").
    deviceCombo_->lineEdit()->setCursorPosition(0);
}

void ConnectionBar::refreshDeviceList() {
    setItems(getInitialDeviceList());
    if (deviceCombo_->currentIndex() < 0 && deviceCombo_->count() > 0) deviceCombo_->setCurrentIndex(0);
    showFromStart();
}

void ConnectionBar::onDeviceSelectionChanged() {
    showFromStart();
    if (!ctx_.currentDriver()) updateUIState();
}

void ConnectionBar::onDeviceTextChanged() { updateUIState(); }

void ConnectionBar::onActionBtnClicked() {
    if (busy() || !ctx_.connectionWait().empty()) return;
    if (ctx_.currentDriver()) {
        disconnectDevice();
        return;
    }
    const std::string text = trimmed(deviceCombo_->currentText());
    if (isSearchText(text)) {
        startNetworkScan();
        return;
    }
    startConnect(text);
}

void ConnectionBar::startConnect(const std::string& text) {
    const auto target = app::resolveTarget(text);
    if (target.ok() && target.value().profileNotFound) logUnchanged(app::kProfileNotFoundWarning);
    const Error refused = target.ok() ? app::checkDialledAddress(target.value().config) : target.error();
    if (refused) {
        // Refused before anything is dialled, reported like a failed connection.
        logMsg("ОШИБКА: %v", refused);
        ctx_.dialogs().showError("Ошибка", "Не удалось подключиться: " + refused.message());
        return;
    }
    const app::ResolvedTarget& resolved = target.value();
    if (resolved.profile) logMsg("Подключение по профилю: %s...", resolved.profile->SerialNumber);
    driver::Config config = resolved.config;
    config.Timeout = driver::kDefaultTimeoutMs;
    // Device lines are shown as they are, never read as a format.
    config.logger = [](const std::string& line) { logUnchanged(line); };
    config.trace = ctx_.trace();
    logMsg("Соединение с %s...", app::getConnString(config));
    connecting_ = true;
    updateUIState();
    ctx_.runTask([this, config, released = released_] {
        // The link before is closed first: a serial port opens once at a time.
        if (released.valid()) released.wait();
        connectTask(config);
    });
}

void ConnectionBar::connectTask(const driver::Config& config) {
    auto connected = deps_.connectDevice ? deps_.connectDevice(config) : app::connectDevice(config);
    if (!connected.ok()) return failConnect(connected.error());
    std::shared_ptr<driver::Driver> device = connected.value();
    // Still connecting, the controls disabled, until the register has said
    // who it is: one that does not answer is a failed connection.
    logUnchanged("[SYSTEM] Подключение установлено. Чтение информации...");
    auto identified = app::identifyConnected(*device);
    if (!identified.ok()) {
        (void)device->Disconnect();  // the error to show is the identification's
        return failConnect(identified.error());
    }
    ctx_.post([this, device, config, identity = identified.value()] {
        connecting_ = false;
        ctx_.setCurrentDriver(device, identity.serial);
        updateUIState();
        // The rest of the connect task, now that the driver is current.
        ctx_.runTask([this, device, config, identity] {
            onConnectSuccess(device, config, identity);
            if (onDeviceReady_) onDeviceReady_();
        });
    });
}

void ConnectionBar::failConnect(const Error& err) {
    ctx_.post([this, err] {
        logMsg("ОШИБКА: %v", err);
        ctx_.dialogs().showError("Ошибка", "Не удалось подключиться: " + err.message());
        connecting_ = false;
        updateUIState();
    });
}

void ConnectionBar::onConnectSuccess(const std::shared_ptr<driver::Driver>& device, const driver::Config& config,
                                     const app::DeviceIdentity& identity) {
    app::AfterConnectSteps steps;
    steps.log = [](const std::string& line) { logUnchanged(line); };
    steps.saveProfile = [this](const app::ConnectionProfile& profile) {
        ctx_.runTask([this, profile] {
            saveProfile(profile);
            ctx_.post([this] { refreshDeviceList(); });
        });
    };
    steps.restartFound = [this, device] {
        const DeviceSession session = ctx_.currentDevice();
        if (session.driver == device) ctx_.noteRestartOnConnect(session);
    };
    app::afterIdentified(*device, config, identity, steps);

    // On the window thread, where a disconnect also runs: a device
    // disconnected meanwhile gets no monitor and no status row.
    ctx_.post([this, device, identity] {
        if (ctx_.currentDriver() != device) return;
        // A late word of this monitor after the next connect is not shown.
        const DeviceSession session = ctx_.currentDevice();
        auto onChange = [this, poster = ctx_.poster(), session](app::KktPanelStatus s) {
            poster->post([this, session, normal = s.PowerFlag] {
                if (ctx_.isCurrent(session)) statusPanel_->showPowerFlag(normal);
            });
        };
        monitor_ = app::startMonitoring(device, identity, std::move(onChange), deps_.monitorTiming);
        statusPanel_->showDevice(identity);
    });
}

void ConnectionBar::releaseDevice() {
    std::shared_ptr<driver::Driver> device = ctx_.currentDriver();
    if (!device) return;
    ctx_.setCurrentDriver(nullptr);
    // Off the window thread: the monitor's poll and the disconnect wait for
    // the driver's lock while a task still talks to the register.
    auto released = std::make_shared<std::promise<void>>();
    released_ = released->get_future().share();
    std::shared_ptr<app::KktMonitor> monitor = std::move(monitor_);
    ctx_.runTask([device, monitor, released] {
        app::stopMonitoringAndDisconnect(monitor.get(), *device);
        released->set_value();
    });
}

void ConnectionBar::disconnectDevice() {
    releaseDevice();
    statusPanel_->hide();
    updateUIState();
    logMsg("Отключено.");
}

void ConnectionBar::onClearProfiles() {
    if (!ctx_.dialogs().askYesNo("Подтверждение", "Очистить все профили?", DialogIcon::Question)) return;
    clearing_ = true;
    updateUIState();
    ctx_.runTask([this] {
        const Error err = app::ClearProfiles();
        ctx_.post([this, err] {
            if (err) {
                ctx_.dialogs().showError("Ошибка", err.message());
            } else {
                logMsg("Профили очищены.");
                refreshDeviceList();
            }
            clearing_ = false;
            updateUIState();
        });
    });
}

void ConnectionBar::startNetworkScan() {
    // At once, not when the search's first post arrives: a second click in
    // between would start a second search.
    searching_ = true;
    updateUIState();

    app::ScanCallbacks callbacks;
    callbacks.log = [](const std::string& line) { logUnchanged(line); };
    callbacks.message = [this](const std::string& title, const std::string& text, app::MessageKind kind) {
        ctx_.post([this, title, text, kind] {
            // The box's own event loop runs the posts behind it, the
            // button's among them: the button waits until the box closes.
            scanBoxOpen_ = true;
            ctx_.dialogs().showMessage(
                title, text, kind == app::MessageKind::Warning ? DialogIcon::Warning : DialogIcon::Information);
            scanBoxOpen_ = false;
            updateUIState();
        });
    };
    callbacks.addTargets = [this](const std::vector<std::string>& entries) {
        ctx_.post([this, entries] {
            setItems(withFoundTargets(getInitialDeviceList(), entries));
            deviceCombo_->setCurrentIndex(deviceCombo_->findText(qs(entries.front())));
            deviceCombo_->setEditText(qs(entries.front()));
            showFromStart();
        });
    };
    callbacks.button = [this](app::ScanButtonState state) {
        ctx_.post([this, state] {
            searching_ = state == app::ScanButtonState::Scanning;
            updateUIState();
        });
    };
    ctx_.runTask([callbacks, settings = deps_.scanSettings] { (void)app::runNetworkScan(callbacks, settings); });
}

}  // namespace ts::gui
