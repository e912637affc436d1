// Compare: which settings give a change, in which order, with which display
// values, and what their apply operations send to a device.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/orvek_driver.h"
#include "settings/compare.h"
#include "testsupport/sample_settings.h"
#include "testsupport/scripted_device.h"

namespace ts::settings {
namespace {

using driver::ClicheLineData;

// The sample settings plus a three-line header 2, so the cliche rows can add, clear and shorten
// lines against known text.
SettingsSnapshot base() {
    SettingsSnapshot s = testsupport::sampleSettings();
    // All three lines use 000000, the format the table treats as the default for a line the device
    // did not report.
    s.Cliches[2] = {{"Line 1", "000000"}, {"Line 2", "000000"}, {"Line 3", "000000"}};
    return s;
}

// One expected row of the change list: its ID, its Russian description, the display values before
// and after, and its priority.
struct Expected {
    std::string id, description;
    ChangeValue oldValue, newValue;
    Priority priority;
};

// A table row: a name that becomes the test name, an edit applied to a copy of base(), the changes
// Compare must return in order, and the commands the device must receive.
struct Case {
    std::string name;
    std::function<void(SettingsSnapshot&)> edit;
    std::vector<Expected> changes;
    std::vector<std::string> commands;  // sent by running every change in order
};

using V = ChangeValue;

// A header line as the change holds it: {Text, Format}.
V Line(std::string text, std::string format) { return driver::ClicheLineData{std::move(text), std::move(format)}; }



// Each hand-written row edits one setting or a small group of them; the option rows are generated
// after the list.
std::vector<Case> cases() {
    std::vector<Case> c{
        {"PrinterModel", [](auto& s) { s.Printer.Model = "2"; },
         {{"Printer_Model", "Модель принтера", V("1"), V("2"), PriorityNormal}},
         {"<SET PRINTER='2' BAUDRATE='115200' PAPER='80' FONT='0'/>"}},
        {"PrinterBaud", [](auto& s) { s.Printer.BaudRate = 9600; },
         {{"Printer_Baud", "Скорость печати", V(int64_t{115200}), V(int64_t{9600}), PriorityNormal}},
         {"<SET PRINTER='1' BAUDRATE='9600' PAPER='80' FONT='0'/>"}},
        {"PrinterPaper", [](auto& s) { s.Printer.Paper = 57; },
         {{"Printer_Paper", "Ширина ленты", V("80мм"), V("57мм"), PriorityNormal}},
         {"<SET PRINTER='1' BAUDRATE='115200' PAPER='57' FONT='0'/>"}},
        {"PrinterFont", [](auto& s) { s.Printer.Font = 1; },
         {{"Printer_Font", "Шрифт принтера", V(int64_t{0}), V(int64_t{1}), PriorityNormal}},
         {"<SET PRINTER='1' BAUDRATE='115200' PAPER='80' FONT='1'/>"}},
        // Each changed field writes the whole printer record once more.
        {"PrinterModelAndBaud",
         [](auto& s) { s.Printer.Model = "2"; s.Printer.BaudRate = 9600; },
         {{"Printer_Model", "Модель принтера", V("1"), V("2"), PriorityNormal},
          {"Printer_Baud", "Скорость печати", V(int64_t{115200}), V(int64_t{9600}), PriorityNormal}},
         {"<SET PRINTER='2' BAUDRATE='9600' PAPER='80' FONT='0'/>",
          "<SET PRINTER='2' BAUDRATE='9600' PAPER='80' FONT='0'/>"}},
        {"Drawer", [](auto& s) { s.Drawer.Pin = 6; },
         {{"Drawer_Settings", "Параметры ден. ящика", V("PIN 5, Rise 100, Fall 100"),
           V("PIN 6, Rise 100, Fall 100"), PriorityNormal}},
         {"<SET CD='6' RISE='100' FALL='100'/>"}},
        {"Timezone", [](auto& s) { s.Timezone = 254; },
         {{"Timezone", "Часовой пояс", V(int64_t{3}), V(int64_t{254}), PriorityNormal}},
         {"<SET TIMEZONE='254'/>"}},
        {"OfdAddress", [](auto& s) { s.Ofd.Addr = "new.ofd.ru"; },
         {{"Ofd_Addr", "Адрес сервера ОФД", V("ofd.example.ru:7777"), V("new.ofd.ru:7777"),
           PriorityNormal}},
         {"<SET OFD='new.ofd.ru' PORT='7777' CLIENT='1' TimerFN='30' TimerOFD='60'/>"}},
        {"OfdEmptyAddressShowsPortZero", [](auto& s) { s.Ofd.Addr = ""; s.Ofd.Port = 0; },
         {{"Ofd_Addr", "Адрес сервера ОФД", V("ofd.example.ru:7777"), V(":0"), PriorityNormal}},
         {"<SET OFD='' PORT='0' CLIENT='1' TimerFN='30' TimerOFD='60'/>"}},
        {"OfdClient", [](auto& s) { s.Ofd.Client = "0"; },
         {{"Ofd_Client", "Режим клиента ОФД", V("1"), V("0"), PriorityNormal}},
         {"<SET OFD='ofd.example.ru' PORT='7777' CLIENT='0' TimerFN='30' TimerOFD='60'/>"}},
        {"OfdTimers", [](auto& s) { s.Ofd.TimerOFD = 90; },
         {{"Ofd_Timers", "Таймеры ОФД/ФН", V("ФН:30, ОФД:60"), V("ФН:30, ОФД:90"), PriorityNormal}},
         {"<SET OFD='ofd.example.ru' PORT='7777' CLIENT='1' TimerFN='30' TimerOFD='90'/>"}},
        {"OismPort", [](auto& s) { s.Oism.Port = 9001; },
         {{"Oism_Addr", "Адрес сервера ОИСМ", V("oism.example.ru:9000"), V("oism.example.ru:9001"),
           PriorityNormal}},
         {"<SET OISM='oism.example.ru' PORT='9001'/>"}},
        // DNS has no control on the form but still counts.
        {"LanDnsOnly", [](auto& s) { s.Lan.Dns = "1.1.1.1"; },
         {{"Lan_Settings", "Сетевые настройки LAN", V(base().Lan),
           V(driver::LanSettings{"192.168.1.50", 8200, "255.255.255.0", "1.1.1.1", "192.168.1.1"}),
           PriorityNetwork}},
         {"<SET LAN='192.168.1.50' MASK='255.255.255.0' PORT='8200' DNS='1.1.1.1' GW='192.168.1.1'/>"}},
        {"LanAddress", [](auto& s) { s.Lan.Addr = "10.0.0.7"; },
         {{"Lan_Settings", "Сетевые настройки LAN", V(base().Lan),
           V(driver::LanSettings{"10.0.0.7", 8200, "255.255.255.0", "8.8.8.8", "192.168.1.1"}),
           PriorityNetwork}},
         {"<SET LAN='10.0.0.7' MASK='255.255.255.0' PORT='8200' DNS='8.8.8.8' GW='192.168.1.1'/>"}},
        {"NeverComparedFields",
         [](auto& s) { s.Printer.Width = 384; s.Printer.Length = 9; s.Options.b0 = 7; s.Oism.Okp = "x"; },
         {}, {}},
        {"ClicheLinesAdded",
         [](auto& s) {
             // The appended lines take indices 3 and 4, so their IDs are Cliche_2_3 and Cliche_2_4
             // and they are written as L3 and L4, while the description counts from 1 (Строка 4).
             // The old value is an empty line.
             s.Cliches[2].push_back({"Line 4", "000000"});
             // Its format 012112 is carried unchanged into the FORM attribute.
             s.Cliches[2].push_back({"Line 5", "012112"});
         },
         {{"Cliche_2_3", "Клише \"После пользователя\", Строка 4", Line("", ""), Line("Line 4", "000000"),
           PriorityCliche},
          {"Cliche_2_4", "Клише \"После пользователя\", Строка 5", Line("", ""), Line("Line 5", "012112"),
           PriorityCliche}},
         {"<SET HEADER='2'><L3 FORM='000000'>Line 4</L3></SET>",
          "<SET HEADER='2'><L4 FORM='012112'>Line 5</L4></SET>"}},
        // An emptied line is written empty.
        {"ClicheTextCleared", [](auto& s) { s.Cliches[2][1].Text = ""; },
         {{"Cliche_2_1", "Клише \"После пользователя\", Строка 2", Line("Line 2", "000000"), Line("", "000000"),
           PriorityCliche}},
         {"<SET HEADER='2'><L1 FORM='000000'></L1></SET>"}},
        {"ClicheTextClearedAndFormatReset", [](auto& s) { s.Cliches[1][0] = {"", "000000"}; },
         {{"Cliche_1_0", "Клише \"Заголовок\", Строка 1", Line("ООО Ромашка", "010001"), Line("", "000000"),
           PriorityCliche}},
         {"<SET HEADER='1'><L0 FORM='000000'></L0></SET>"}},
        // Lines the edited list does not hold are not spoken of: they stay.
        {"ClicheHeaderDropped", [](auto& s) { s.Cliches.erase(2); }, {}, {}},
        {"ClicheListShorter", [](auto& s) { s.Cliches[2].resize(1); }, {}, {}},
        // A line the device did not report is an empty one in the default format.
        {"ClicheEmptyLinesAdded", [](auto& s) { s.Cliches[2].resize(10, {"", "000000"}); }, {}, {}},
        {"ClicheFormatOnly", [](auto& s) { s.Cliches[1][0].Format = "110001"; },
         {{"Cliche_1_0", "Клише \"Заголовок\", Строка 1", Line("ООО Ромашка", "010001"),
           Line("ООО Ромашка", "110001"), PriorityCliche}},
         {"<SET HEADER='1'><L0 FORM='110001'>ООО Ромашка</L0></SET>"}},
        {"ClicheNewHeader", [](auto& s) { s.Cliches[4] = {{"", "000000"}, {"Спасибо", "000001"}}; },
         {{"Cliche_4_1", "Клише \"Конец чека\", Строка 2", Line("", ""), Line("Спасибо", "000001"),
           PriorityCliche}},
         {"<SET HEADER='4'><L1 FORM='000001'>Спасибо</L1></SET>"}},
    };
    // Options b1..b9, each its own row.
    const struct {
        const char* id;
        const char* name;
        // A pointer to the option's member lets one lambda edit whichever bit the row names.
        int64_t driver::DeviceOptions::*bit;
    } options[] = {
        {"Opt_QRPos", "Позиция QR", &driver::DeviceOptions::b1},
        {"Opt_Rounding", "Округление", &driver::DeviceOptions::b2},
        {"Opt_Cut", "Автоотрез", &driver::DeviceOptions::b3},
        {"Opt_AutoTest", "Автотест", &driver::DeviceOptions::b4},
        {"Opt_DrawerTrig", "Триггер ящика", &driver::DeviceOptions::b5},
        {"Opt_NearEnd", "Датчик бумаги", &driver::DeviceOptions::b6},
        {"Opt_TextQR", "Текст у QR", &driver::DeviceOptions::b7},
        {"Opt_CountInCheck", "Счетчик покупок", &driver::DeviceOptions::b8},
        {"Opt_B9", "СНО по умолчанию (b9)", &driver::DeviceOptions::b9},
    };
    // Each generated row raises one bit by 18 and expects a single OPTION command with the new
    // value; if the sample's bit is 1, the row expects 1 → 19 and sends b<n>='19'.
    for (int n = 1; n <= 9; ++n) {
        const auto& o = options[n - 1];
        // Read from base(), so the expected values follow whatever the sample holds.
        const int64_t was = base().Options.*o.bit;
        // The lambda captures the member pointer by value because options is local to cases() and
        // the stored lambda runs after it returns.
        c.push_back({std::string("Option_b") + std::to_string(n),
                     [bit = o.bit](auto& s) { s.Options.*bit += 18; },
                     {{o.id, std::string("Опция: ") + o.name, V(was), V(was + 18), PriorityNormal}},
                     {"<OPTION b" + std::to_string(n) + "='" + std::to_string(was + 18) + "'/>"}});
    }
    return c;
}

// gtest prints parameters with this, so a failure names the row instead of dumping raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Each row gets a fresh device and driver, so recorded commands never carry over from one row to
// the next.
class CompareTest : public ::testing::TestWithParam<Case> {
protected:
    // The driver is built from this device's config, so device_ must stay declared before driver_.
    testsupport::ScriptedTcpDevice device_;
    driver::OrvekDriver driver_{device_.config()};
};

// Checks the change list field by field, then runs every change's ApplyFunc and compares what the
// device recorded with the row's commands.
TEST_P(CompareTest, ChangesAndWhatTheyWrite) {
    const Case& c = GetParam();
    SettingsSnapshot edited = base();
    c.edit(edited);
    std::vector<Change> changes = Compare(std::make_shared<const SettingsSnapshot>(base()),
                                          std::make_shared<const SettingsSnapshot>(edited));
    // Both snapshots are now owned by the list alone (or already gone).
    ASSERT_EQ(changes.size(), c.changes.size());
    for (size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(c.changes[i].id);
        EXPECT_EQ(changes[i].ID, c.changes[i].id);
        EXPECT_EQ(changes[i].Description, c.changes[i].description);
        EXPECT_EQ(changes[i].OldValue, c.changes[i].oldValue);
        EXPECT_EQ(changes[i].NewValue, c.changes[i].newValue);
        EXPECT_EQ(changes[i].Priority, c.changes[i].priority);
    }
    // Each ApplyFunc must return a value that tests false; the first one that does not stops the
    // test and reports its change's ID.
    for (const Change& change : changes) ASSERT_FALSE(change.ApplyFunc(driver_)) << change.ID;
    // The commands are compared as a sequence, so a row with two changes expects two writes in
    // list order.
    EXPECT_EQ(device_.commands(), c.commands);
}

// One test per row, each named after its row.
INSTANTIATE_TEST_SUITE_P(Rows, CompareTest, ::testing::ValuesIn(cases()),
                         [](const auto& testInfo) { return testInfo.param.name; });

// Edits every kind of setting in scrambled order and expects a fixed order: printer, drawer,
// timezone, options b1 to b9, OFD, OISM, LAN, then headers by number and line.
TEST(CompareOrder, EverySettingInTableOrder) {
    SettingsSnapshot edited = base();
    edited.Cliches[2][0].Text = "Changed";  // cliche first in the edit, last in the list
    edited.Cliches[1][0].Text = "Другое";
    // Only the LAN port changes, and the result is still the single Lan_Settings row.
    edited.Lan.Port = 8201;
    edited.Oism.Addr = "o";
    // Replacing the whole OFD record yields the address, client and timer rows, three in all.
    edited.Ofd = {"a", 1, "0", 1, 1};
    // The bits are raised out of order to show that the order comes from Compare, not from the
    // edit.
    for (auto bit : {&driver::DeviceOptions::b9, &driver::DeviceOptions::b1,
                      &driver::DeviceOptions::b5, &driver::DeviceOptions::b2,
                      &driver::DeviceOptions::b3, &driver::DeviceOptions::b4,
                      &driver::DeviceOptions::b6, &driver::DeviceOptions::b7,
                      &driver::DeviceOptions::b8}) {
        edited.Options.*bit += 1;
    }
    edited.Timezone = 4;
    edited.Drawer.Fall = 50;
    edited.Printer = {"2", 9600, 57, 1, 0, 0};
    const auto changes = Compare(std::make_shared<const SettingsSnapshot>(base()),
                                 std::make_shared<const SettingsSnapshot>(edited));
    std::vector<std::string> ids;
    for (const auto& c : changes) ids.push_back(c.ID);
    EXPECT_EQ(ids, (std::vector<std::string>{
                       "Printer_Model", "Printer_Baud", "Printer_Paper", "Printer_Font",
                       "Drawer_Settings", "Timezone", "Opt_QRPos", "Opt_Rounding", "Opt_Cut",
                       "Opt_AutoTest", "Opt_DrawerTrig", "Opt_NearEnd", "Opt_TextQR",
                       "Opt_CountInCheck", "Opt_B9", "Ofd_Addr", "Ofd_Client", "Ofd_Timers",
                       "Oism_Addr", "Lan_Settings", "Cliche_1_0", "Cliche_2_0"}));
}

// The review dropped some changes: a record written whole carries the new
// values of the kept ones only, the others as read; changes written on their
// own are untouched.
TEST(WriteOnlyKept, ARecordCarriesTheKeptFieldsOnly) {
    // Five changes are made; two are then removed, and writeOnlyKept decides what the remaining
    // three send.
    testsupport::ScriptedTcpDevice device;
    driver::OrvekDriver driver{device.config()};
    SettingsSnapshot edited = base();
    edited.Printer.Model = "2";
    edited.Printer.BaudRate = 9600;
    edited.Timezone = 4;
    edited.Ofd.Client = "0";
    edited.Ofd.TimerFN = 5;
    std::vector<Change> changes =
        Compare(std::make_shared<const SettingsSnapshot>(base()), std::make_shared<const SettingsSnapshot>(edited));
    ASSERT_EQ(changes.size(), 5u);
    // With these two dropped, the printer record written for the kept baud change still carries
    // model 1. Likewise, the OFD record written for the client change keeps TimerFN at 30.
    std::erase_if(changes, [](const Change& c) { return c.ID == "Printer_Model" || c.ID == "Ofd_Timers"; });
    for (const Change& change : writeOnlyKept(changes)) ASSERT_FALSE(change.ApplyFunc(driver)) << change.ID;
    // The timezone change is written on its own and is unaffected.
    EXPECT_EQ(device.commands(),
              (std::vector<std::string>{"<SET PRINTER='1' BAUDRATE='9600' PAPER='80' FONT='0'/>",
                                        "<SET TIMEZONE='4'/>",
                                        "<SET OFD='ofd.example.ru' PORT='7777' CLIENT='0' TimerFN='30' TimerOFD='60'/>"}));
}

// Equal snapshots give no rows, and a null snapshot on either side, or on both, gives an empty
// list rather than a failure.
TEST(CompareAbsent, EqualOrAbsentSnapshotsGiveNoChanges) {
    const auto snap = std::make_shared<const SettingsSnapshot>(base());
    EXPECT_TRUE(Compare(snap, std::make_shared<const SettingsSnapshot>(base())).empty());
    EXPECT_TRUE(Compare(nullptr, snap).empty());
    EXPECT_TRUE(Compare(snap, nullptr).empty());
    EXPECT_TRUE(Compare(nullptr, nullptr).empty());
}

TEST(ChangeValueDisplay, TextsAsTheyAreIntegersInDecimal) {
    EXPECT_EQ(displayText(ChangeValue(std::string("80мм"))), "80мм");
    EXPECT_EQ(displayText(ChangeValue(int64_t{-15})), "-15");
    // The LAN text lists IP, Mask, GW, DNS and then P, an order that differs from the command's
    // LAN, MASK, PORT, DNS, GW.
    EXPECT_EQ(displayText(ChangeValue(base().Lan)),
              "IP:192.168.1.50, Mask:255.255.255.0, GW:192.168.1.1, DNS:8.8.8.8, P:8200");
    // A header line shows as its format, a hyphen and its text, all inside double quotes.
    EXPECT_EQ(displayText(ChangeValue(ClicheLineData{"ООО Ромашка", "010001"})), "\"010001-ООО Ромашка\"");
}

}  // namespace
}  // namespace ts::settings
