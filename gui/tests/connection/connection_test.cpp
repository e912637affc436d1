/*
 * Tests of the main window's connection bar against the fixture's loopback server, plus plain
 * tests of how the target list is built and how serial ports are found. WindowTest supplies the
 * window, a dialog stub that records every box and answers confirmations, and helpers to type into
 * the combo, click the action button and read the log. Connect, search and disconnect finish on
 * tasks, so tests wait with waitFor for log lines or states rather than checking right after a
 * click. Subclasses override customise to replace dependencies: the search reads a table the test
 * sets, and the Held fixtures stop at a Gate so the test can act while work is under way.
 */
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include "app/diagnostic_log.h"
#include "driver/orvek_driver.h"
#include "gui/connection/serial_ports.h"
#include "gui/connection/target_list.h"
#include "testsupport/loopback_config.h"
#include "testsupport/raw_tcp_peer.h"
#include "testsupport/temp_dir.h"
#include "gui/tests/window_fixture.h"

namespace ts::gui {
namespace {

using namespace std::chrono_literals;

// Opens a second, separate driver on the port; true only when Connect reports no error and the
// power flag reads true, so a failed read counts as false.
bool powerFlagOnDevice(int port) {
    driver::OrvekDriver d(testsupport::loopbackConfig(port));
    return !d.Connect() && d.GetPowerFlag().valueOr(false);
}

// A connect by typed address fills the status labels from what the register reports, locks the
// combo and turns the button into a disconnect.
TEST_F(WindowTest, ConnectByTypedTargetThenDisconnect) {
    connectTo(target());
    EXPECT_EQ(caption(), "Отключить");
    EXPECT_FALSE(deviceCombo()->isEnabled());
    EXPECT_TRUE(actionBtn()->isEnabled());
    EXPECT_EQ(modelLabel()->text().toStdString(), "Orvek-01Ф");
    EXPECT_EQ(serialLabel()->text().toStdString(), "SN: 0493001234");
    EXPECT_EQ(ofdCountLabel()->text().toStdString(), "ОФД: 0");
    EXPECT_EQ(powerIndicator()->text().toStdString(), "⦿");
    EXPECT_TRUE(logHas("Соединение с " + target() + "..."));
    EXPECT_TRUE(logHas("[SYSTEM] Подключение установлено. Чтение информации..."));
    EXPECT_TRUE(logHas("[INFO] Orvek-01Ф, SN: 0493001234, FW: 3.2.17"));
    EXPECT_TRUE(logHas(">> TX: <GET DEV='?'/>"));  // the driver's own lines reach the panel
    // Checked over a second connection, so it shows the window's connect left the flag set on the
    // device itself.
    EXPECT_TRUE(powerFlagOnDevice(server_.port()));

    // The profile is saved and listed first.
    const std::string line = "SN0493001234 - " + target() + " - v3.2.17";
    // The list refreshes after the save, so this waits; the line is "SN" plus the serial, the
    // target and "v" plus the firmware.
    ASSERT_TRUE(waitFor([&] { return deviceCombo()->count() > 0 &&
                                     deviceCombo()->itemText(0).toStdString() == line; }));
    ASSERT_TRUE(app::FindProfile("0493001234"));

    // The caption is "Отключить", so this click disconnects: the driver is gone at once, while
    // "Отключено." reaches the log later.
    actionBtn()->click();
    EXPECT_FALSE(window_->context().currentDriver());
    EXPECT_TRUE(kktStatusPanel()->isHidden());
    EXPECT_TRUE(deviceCombo()->isEnabled());
    EXPECT_EQ(caption(), "Подключить");
    ASSERT_TRUE(waitFor([&] { return logHas("Отключено."); }));
}

// UpsertProfile returns an error value, false meaning saved; refreshDeviceList then makes the
// profile's line the current text, and the click connects through the stored TCP target.
TEST_F(WindowTest, ConnectByProfileLineUsesTheStoredTarget) {
    app::ConnectionProfile p;
    p.SerialNumber = "0493001234";
    p.ConnectionType = driver::kConnectionTcp;
    p.IPAddress = "127.0.0.1";
    p.TCPPort = server_.port();
    p.FirmwareVer = "3.2.17";
    ASSERT_FALSE(app::UpsertProfile(p));
    window_->connectionBar().refreshDeviceList();
    ASSERT_EQ(deviceCombo()->currentText().toStdString(), p.DisplayString());
    ASSERT_EQ(caption(), "Подключить");

    actionBtn()->click();
    ASSERT_TRUE(waitFor([&] { return idleConnected(); })) << logged();
    EXPECT_TRUE(logHas("Подключение по профилю: 0493001234..."));
    EXPECT_TRUE(logHas("Соединение с " + target() + "..."));
}

// An empty subclass, so the failing cases run under their own suite name.
class FailedConnection : public WindowTest {};

TEST_F(FailedConnection, ReEnablesTheControlsAndShowsTheError) {
    app::ConnectionProfile odd;
    odd.SerialNumber = "777";
    odd.ConnectionType = 3;  // neither serial nor TCP
    odd.IPAddress = "127.0.0.1";
    odd.TCPPort = server_.port();
    ASSERT_FALSE(app::UpsertProfile(odd));

    // A closed loopback port fails while dialling; the odd profile is found but its connection
    // type matches neither kind. logLine is the prefix each case logs before failing.
    struct Case {
        std::string text;
        std::string logLine;  // logged before the attempt
    } cases[] = {
        {"127.0.0.1:" + std::to_string(testsupport::closedLoopbackPort()), "Соединение с 127.0.0.1:"},
        {odd.DisplayString(), "Подключение по профилю: 777..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const size_t shownBefore = dialogs_->shown().size();
        type(c.text);
        actionBtn()->click();
        EXPECT_FALSE(deviceCombo()->isEnabled());
        // The error box comes from the failed task, so the test waits for the dialog count to grow
        // past its value before the click.
        ASSERT_TRUE(waitFor([&] { return dialogs_->shown().size() > shownBefore; }));
        const auto box = dialogs_->last();
        EXPECT_EQ(box.title, "Ошибка");
        EXPECT_EQ(box.text.rfind("Не удалось подключиться: ", 0), 0u) << box.text;
        EXPECT_EQ(box.icon, DialogIcon::Error);
        ASSERT_TRUE(waitFor([&] { return logHas("ОШИБКА: "); }));
        EXPECT_TRUE(logHas(c.logLine));
        EXPECT_FALSE(window_->context().currentDriver());
        EXPECT_TRUE(deviceCombo()->isEnabled());
        EXPECT_TRUE(actionBtn()->isEnabled());
        EXPECT_EQ(caption(), "Подключить");
        EXPECT_TRUE(kktStatusPanel()->isHidden());
    }
}

// Refused before anything is dialled: the box at once, the controls never disabled.
TEST_F(FailedConnection, TargetThatIsNotWhatWasMeantIsRefusedUndialled) {
    // Builds a case and its expected message: 85136 and 10000000000 are above 65535, -1 is below
    // 1, and "8460x" has trailing text.
    const auto badPort = [](const std::string& text) {
        return std::pair{text, "неверный порт в адресе " + text + ": ожидается число от 1 до 65535"};
    };
    const std::pair<std::string, std::string> cases[] = {
        badPort("127.0.0.1:85136"),
        badPort("127.0.0.1:-1"),
        badPort("127.0.0.1:10000000000"),
        badPort("127.0.0.1:8460x"),
        {"127.0.0.1 8200", "неверный адрес «127.0.0.1 8200»: ожидается IP-адрес или имя узла"},
        // No such profile: the line is read as a target, and is none.
        {"SN123 - COM7 - —", "неверный адрес «SN123 - COM7 - —»: ожидается IP-адрес или имя узла"},
    };
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(text);
        type(text);
        actionBtn()->click();
        // No wait is needed: a refused target shows its box during the click itself, before any
        // task starts.
        ASSERT_FALSE(dialogs_->shown().empty());
        EXPECT_EQ(dialogs_->last().title, "Ошибка");
        EXPECT_EQ(dialogs_->last().text, "Не удалось подключиться: " + error);
        EXPECT_TRUE(deviceCombo()->isEnabled());
        EXPECT_EQ(caption(), "Подключить");
        ASSERT_TRUE(waitFor([&] { return logHas("ОШИБКА: " + error); }));
        // "Соединение с " is logged only when dialling starts, so its absence shows nothing was
        // dialled.
        EXPECT_FALSE(logHas("Соединение с "));
    }
    // Logged by the last case, whose text matches no stored profile.
    EXPECT_TRUE(logHas("[WARN] Профиль не найден, строка разбирается как адрес..."));
    EXPECT_FALSE(window_->context().currentDriver());
    // The server never saw a connection across all six cases.
    EXPECT_EQ(server_.connectionCount(), 0);
}

// Empty, blank or search-entry text, surrounding spaces ignored, makes the button search; any
// other text, "Поиск" included, makes it connect. Neither button nor combo is ever disabled by
// typing.
TEST_F(WindowTest, CaptionFollowsTheTypedText) {
    struct Case {
        std::string text, caption;
    } cases[] = {
        {"", "Искать"},
        {"   ", "Искать"},
        {kSearchEntry, "Искать"},
        {"  " + kSearchEntry + " ", "Искать"},
        {"COM3", "Подключить"},
        {"192.168.1.50:8200", "Подключить"},
        {"Поиск", "Подключить"},
    };
    for (const auto& c : cases) {
        type(c.text);
        EXPECT_EQ(caption(), c.caption) << "'" << c.text << "'";
        EXPECT_TRUE(actionBtn()->isEnabled());
        EXPECT_TRUE(deviceCombo()->isEnabled());
    }
    // Choosing the search entry from the list does the same.
    deviceCombo()->setCurrentIndex(deviceCombo()->count() - 1);
    EXPECT_EQ(caption(), "Искать");
}

// Type 0 stores `where` as the serial port name with port 0; any other type stores it as the IP
// address with port 8200. LastUsed is now minus secondsAgo, so profile("2", 0, "COM3", 5) is five
// seconds old.
app::ProfileRef profile(const std::string& sn, int type, const std::string& where, int secondsAgo) {
    auto p = std::make_shared<app::ConnectionProfile>();
    p->SerialNumber = sn;
    p->ConnectionType = type;
    (type == 0 ? p->ComName : p->IPAddress) = where;
    p->TCPPort = type == 0 ? 0 : 8200;
    p->LastUsed = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()) -
                  std::chrono::seconds(secondsAgo);
    return p;
}

// Profiles keep their given order; then come the ports no serial profile names, deduplicated and
// sorted bytewise, so "/dev/ttyUSB0" precedes "COM10" ('/' before 'C') and "COM10" precedes "COM2"
// ('1' before '2'); the search entry ends the list. An empty firmware shows as "—".
TEST(TargetList, ProfilesThenUnclaimedPortsByBytesThenTheSearchEntry) {
    const std::vector<app::ProfileRef> newestFirst = {
        profile("1", 6, "10.0.0.5", 1),
        profile("2", 0, "COM3", 5),
        profile("3", 6, "COM2", 9),  // a network profile does not claim a port name
    };
    const auto list = buildTargetList(newestFirst, {"COM2", "COM3", "COM10", "/dev/ttyUSB0", "COM10"});
    const std::vector<std::string> expected = {
        "SN1 - 10.0.0.5:8200 - —", "SN2 - COM3 - —", "SN3 - COM2:8200 - —",
        "/dev/ttyUSB0",            "COM10",          "COM2",
        kSearchEntry,
    };
    EXPECT_EQ(list, expected);
    // With no profiles and no ports the list holds only the search entry; withFoundTargets puts
    // found targets just before it.
    EXPECT_EQ(buildTargetList({}, {}), std::vector<std::string>{kSearchEntry});
    EXPECT_EQ(withFoundTargets({"a", kSearchEntry}, {"x:8200", "y:8200"}),
              (std::vector<std::string>{"a", "x:8200", "y:8200", kSearchEntry}));
}

// The store's profiles are listed newest first by LastUsed, so NEW precedes OLD, and OLD's
// "/dev/ttyUSB0" drops out of the ports; the window is built here with its own port list.
TEST_F(WindowTest, DeviceListHasProfilesNewestFirstAndDropsTheirPorts) {
    ASSERT_FALSE(app::UpsertProfile(*profile("OLD", 0, "/dev/ttyUSB0", 60)));
    ASSERT_FALSE(app::UpsertProfile(*profile("NEW", 6, "10.0.0.9", 1)));
    WindowDeps deps;
    deps.dialogs = dialogs_;
    deps.connection.serialPorts = [] {
        return std::vector<std::string>{"/dev/ttyUSB1", "/dev/ttyUSB0", "/dev/ttyS0"};
    };
    MainWindow w(deps);
    QComboBox* combo = named<QComboBox>(w, "deviceCombo");
    EXPECT_EQ(comboItems(combo), (std::vector<std::string>{"SNNEW - 10.0.0.9:8200 - —",
                                                                   "SNOLD - /dev/ttyUSB0 - —", "/dev/ttyS0",
                                                                   "/dev/ttyUSB1", kSearchEntry}));
    EXPECT_EQ(combo->currentIndex(), 0);
}

// listSerialPortsIn keeps entries named tty* that have a "device" entry, whether a link or a real
// folder, and prefixes them with "/dev/"; tty0 and ptmx have none. A missing folder gives an empty
// list.
TEST(SerialPorts, OnlyTtyEntriesBackedByADevice) {
    namespace fs = std::filesystem;
    const testsupport::TempDir folder;
    const fs::path root = folder.path();
    for (const char* name : {"ttyUSB0", "ttyS1", "tty0", "ptmx", "ttyACM3"}) fs::create_directories(root / name);
    fs::create_directories(root / "devices" / "usb");
    fs::create_directory_symlink(root / "devices" / "usb", root / "ttyUSB0" / "device");
    fs::create_directory_symlink(root / "devices" / "usb", root / "ttyACM3" / "device");
    fs::create_directories(root / "ttyS1" / "device");
    auto ports = listSerialPortsIn(root.string());
    // Sorted because the order of directory listing is not fixed.
    std::sort(ports.begin(), ports.end());
    EXPECT_EQ(ports, (std::vector<std::string>{"/dev/ttyACM3", "/dev/ttyS1", "/dev/ttyUSB0"}));
    EXPECT_TRUE(listSerialPortsIn((root / "missing").string()).empty());
}

// Two more power polls after connecting show the monitor runs; once it reports stopping, no poll
// may follow.
TEST_F(WindowTest, DisconnectStopsTheMonitorBeforeTheDriverGoes) {
    app::DiagLogCapture diag;
    connectTo(target());
    const size_t polls = count("<GET POWER='?'/>");
    ASSERT_TRUE(waitFor([&] { return count("<GET POWER='?'/>") >= polls + 2; }));
    ASSERT_TRUE(diag.contains("[MONITOR] Мониторинг ККТ запущен (Тихий режим)"));

    actionBtn()->click();
    // The link closes on a task: the monitor stops there, before the driver goes.
    EXPECT_TRUE(waitFor([&] { return diag.contains("[MONITOR] Мониторинг ККТ остановлен"); }));
    const size_t afterDisconnect = count("<GET POWER='?'/>");
    // waitFor on a deadline serves as a pause that keeps the event loop running, long enough for
    // several monitor ticks.
    const auto deadline = std::chrono::steady_clock::now() + 400ms;  // several ticks
    waitFor([&] { return std::chrono::steady_clock::now() > deadline; });
    EXPECT_EQ(count("<GET POWER='?'/>"), afterDisconnect);
}

// After connect and disconnect the combo holds the saved profile and the search entry.
TEST_F(WindowTest, ClearingProfilesAsksFirst) {
    connectTo(target());
    actionBtn()->click();  // disconnect
    ASSERT_TRUE(waitFor([&] { return deviceCombo()->count() == 2; }));

    // Refusing the confirmation leaves the single profile in place; accepting it empties the store
    // and the list back to the search entry alone.
    dialogs_->answer(false);
    clearProfilesBtn()->click();
    ASSERT_EQ(dialogs_->shown().size(), 1u);
    EXPECT_EQ(dialogs_->shown()[0].title, "Подтверждение");
    EXPECT_EQ(dialogs_->shown()[0].text, "Очистить все профили?");
    EXPECT_EQ(dialogs_->shown()[0].icon, DialogIcon::Question);
    EXPECT_EQ(app::GetProfiles().size(), 1u);

    dialogs_->answer(true);
    clearProfilesBtn()->click();
    ASSERT_TRUE(waitFor([&] { return logHas("Профили очищены."); }));
    EXPECT_TRUE(app::GetProfiles().empty());
    ASSERT_TRUE(waitFor([&] { return deviceCombo()->count() == 1; }));
    EXPECT_EQ(caption(), "Искать");
    EXPECT_TRUE(actionBtn()->isEnabled());
}

// The search's system steps are replaced: an ARP table that names the
// simulator on loopback, so nothing leaves this machine.
class NetworkSearch : public WindowTest {
protected:
    // No settle wait, probes aimed at the fixture server's port, a discovery step that always
    // succeeds with an empty Error, and a table read from table_, which each test sets.
    void customise(WindowDeps& deps) override {
        deps.connection.scanSettings.arpSettle = 0ms;
        deps.connection.scanSettings.devicePort = static_cast<uint16_t>(server_.port());
        deps.connection.scanSettings.triggerDiscovery = [] { return Error(); };
        deps.connection.scanSettings.readTable = [this]() -> Result<app::ArpTable> { return table_; };
    }
    app::ArpTable table_;
};

TEST_F(NetworkSearch, FoundDeviceIsListedBeforeTheSearchEntryAndChosen) {
    // Only the first entry is expected in the list, as address and server port.
    table_ = {{"127.0.0.1", "00-22-00-aa-bb-cc"}, {"127.0.0.2", "00-22-01-00-00-01"}};
    type("");
    ASSERT_EQ(caption(), "Искать");
    actionBtn()->click();
    ASSERT_TRUE(waitFor([&] { return caption() == "Подключить" && idle(); })) << logged();
    const std::string entry = "127.0.0.1:" + std::to_string(server_.port());
    EXPECT_EQ(comboItems(deviceCombo()), (std::vector<std::string>{entry, kSearchEntry}));
    EXPECT_EQ(deviceCombo()->currentText().toStdString(), entry);
    EXPECT_TRUE(actionBtn()->isEnabled());
    // The search only lists and selects what it found; connecting takes another click.
    EXPECT_FALSE(window_->context().currentDriver());  // the user connects with a further click
    EXPECT_TRUE(logHas("ПОДТВЕРЖДЕНО: 127.0.0.1"));
}

// An empty table ends the search with an information box and the search caption back.
TEST_F(NetworkSearch, NothingFoundTellsTheUserAndRestoresTheButton) {
    type(kSearchEntry);
    actionBtn()->click();
    ASSERT_TRUE(waitFor([&] { return !dialogs_->shown().empty() && idle(); }));
    ASSERT_TRUE(waitFor([&] { return actionBtn()->isEnabled(); }));
    EXPECT_EQ(dialogs_->shown()[0].title, "Результат");
    EXPECT_EQ(dialogs_->shown()[0].text, "Устройства не найдены.\nПопробуйте пропинговать устройство вручную.");
    EXPECT_EQ(dialogs_->shown()[0].icon, DialogIcon::Information);
    EXPECT_EQ(caption(), "Искать");
}

// A search held at its ARP reading until the test lets it go.
class HeldSearch : public NetworkSearch {
protected:
    // Each table read waits at the gate, then returns an empty table; TearDown opens the gate so a
    // held search cannot stall the fixture's teardown.
    void customise(WindowDeps& deps) override {
        NetworkSearch::customise(deps);
        deps.connection.scanSettings.readTable = [this]() -> Result<app::ArpTable> {
            gate_.pass();
            return app::ArpTable{};
        };
    }
    void TearDown() override {
        gate_.open();
        NetworkSearch::TearDown();
    }
    // Counts log lines holding the search's start banner, one per search started.
    size_t searches() const {
        const std::string start = "--- Запуск поиска по ARP (MAC 00-22-00...) ---";
        size_t n = 0;
        for (const auto& line : textLines(logText())) n += line.find(start) != std::string::npos;
        return n;
    }
    Gate gate_;
};

TEST_F(HeldSearch, ButtonWaitsForTheSearchAndItsResultBox) {
    type("");
    actionBtn()->click();
    // Disabled during the click itself, before the search posts anything back to the window.
    EXPECT_FALSE(actionBtn()->isEnabled());  // at once, before the search's own posts
    ASSERT_TRUE(waitFor([&] { return gate_.reached(); }));
    EXPECT_EQ(caption(), "Сканирование...");

    // Typing a target while the search runs neither frees the button nor
    // starts anything.
    type("127.0.0.1:" + std::to_string(server_.port()));
    EXPECT_FALSE(actionBtn()->isEnabled());
    EXPECT_EQ(caption(), "Сканирование...");
    EXPECT_TRUE(deviceCombo()->isEnabled());
    // A click while scanning is ignored: no connect starts, so no driver appears.
    actionBtn()->click();
    EXPECT_EQ(window_->context().currentDriver(), nullptr);

    // The result box: the search ends while it is open.
    bool enabledUnderTheBox = true;
    std::string captionUnderTheBox;
    // Runs while the result box is open: even after the search has gone idle, the button stays
    // disabled and the caption stays "Сканирование..." until the box closes.
    dialogs_->whileShown([&] {
        waitFor([&] { return idle(); });
        QApplication::processEvents();
        enabledUnderTheBox = actionBtn()->isEnabled();
        captionUnderTheBox = caption();
    });
    gate_.open();
    ASSERT_TRUE(waitFor([&] { return !dialogs_->shown().empty() && actionBtn()->isEnabled(); }));
    EXPECT_EQ(dialogs_->shown()[0].title, "Результат");
    EXPECT_FALSE(enabledUnderTheBox);
    EXPECT_EQ(captionUnderTheBox, "Сканирование...");
    // After the box closes, the caption follows the address typed during the search.
    EXPECT_EQ(caption(), "Подключить");  // from the text typed meanwhile
    EXPECT_EQ(searches(), 1u);
}

// A connect held before the driver connects.
class HeldConnect : public WindowTest {
protected:
    // Connects through the real connectDevice, but waits at the gate first, so the test can act
    // while a connect is held.
    void customise(WindowDeps& deps) override {
        deps.connection.connectDevice = [this](const driver::Config& config) {
            gate_.pass();
            return app::connectDevice(config);
        };
    }
    void TearDown() override {
        gate_.open();
        WindowTest::TearDown();
    }
    Gate gate_;
};

TEST_F(HeldConnect, ClearingProfilesMeanwhileLeavesTheButtonDisabled) {
    type(target());
    actionBtn()->click();
    ASSERT_TRUE(waitFor([&] { return gate_.reached(); }));
    EXPECT_FALSE(actionBtn()->isEnabled());
    EXPECT_FALSE(deviceCombo()->isEnabled());

    // Clearing profiles during a connect must not re-enable the controls that the connect holds
    // disabled.
    clearProfilesBtn()->click();
    ASSERT_TRUE(waitFor([&] { return logHas("Профили очищены."); }));
    EXPECT_FALSE(actionBtn()->isEnabled());
    EXPECT_FALSE(deviceCombo()->isEnabled());
    actionBtn()->click();  // refused: a second connect would drop the first driver

    gate_.open();
    ASSERT_TRUE(waitFor([&] { return idleConnected(); })) << logged();
    EXPECT_EQ(caption(), "Отключить");
    EXPECT_TRUE(actionBtn()->isEnabled());
    // The connection is identified once only, so the refused click never started a second connect.
    size_t identified = 0;
    for (const auto& line : textLines(logText())) identified += line.find("[SYSTEM] Подключение установлено") != std::string::npos;
    EXPECT_EQ(identified, 1u);
}

}  // namespace
}  // namespace ts::gui
