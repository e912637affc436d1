// The texts of the settings review: every kind of change, through Compare,
// reads as the service tab shows the value.
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/service/change_texts.h"
#include "settings/compare.h"
#include "testsupport/sample_settings.h"

namespace ts::app {
namespace {

using settings::SettingsSnapshot;

SettingsSnapshot base() {
    SettingsSnapshot s = testsupport::sampleSettings();
    s.Cliches[1] = {{"ООО Ромашка", "010101"}};
    return s;
}

// One row of the table: the edit to apply, the single change ID Compare must report, and the texts
// changeTexts must give for the value before and after.
struct Case {
    const char* name;
    // Gets a copy of the snapshot by reference; the table's lambdas take auto&, which deduces
    // SettingsSnapshot.
    std::function<void(SettingsSnapshot&)> edit;
    const char* id;
    const char* before;
    const char* after;
};

// One change each; its texts before and after.
const Case kCases[] = {
    {"PrinterModel", [](auto& s) { s.Printer.Model = "2"; }, "Printer_Model", "RP-809", "F80"},
    {"PrinterBaud", [](auto& s) { s.Printer.BaudRate = 9600; }, "Printer_Baud", "115200", "9600"},
    {"PrinterPaper", [](auto& s) { s.Printer.Paper = 57; }, "Printer_Paper", "80мм", "57мм"},
    {"PrinterFont", [](auto& s) { s.Printer.Font = 1; }, "Printer_Font", "A", "B"},
    {"Drawer", [](auto& s) { s.Drawer.Pin = 6; }, "Drawer_Settings", "PIN 5, Rise 100, Fall 100",
     "PIN 6, Rise 100, Fall 100"},
    {"Timezone", [](auto& s) { s.Timezone = 5; }, "Timezone", "UTC+3 (Мск)", "UTC+5 (Екб)"},
    {"TimezoneNotSet", [](auto& s) { s.Timezone = 254; }, "Timezone", "UTC+3 (Мск)", "Не настроено"},
    {"TimezoneOutsideList", [](auto& s) { s.Timezone = 13; }, "Timezone", "UTC+3 (Мск)", "13 (нет в списке)"},
    {"QRPos", [](auto& s) { s.Options.b1 = 2; }, "Opt_QRPos", "По центру", "Справа"},
    {"Rounding", [](auto& s) { s.Options.b2 = 2; }, "Opt_Rounding", "Нет", "0.50"},
    {"Cut", [](auto& s) { s.Options.b3 = 0; }, "Opt_Cut", "включено", "выключено"},
    {"AutoTest", [](auto& s) { s.Options.b4 = 1; }, "Opt_AutoTest", "выключено", "включено"},
    {"DrawerTrig", [](auto& s) { s.Options.b5 = 3; }, "Opt_DrawerTrig", "Наличные", "Всегда"},
    {"NearEnd", [](auto& s) { s.Options.b6 = 1; }, "Opt_NearEnd", "выключено", "включено"},
    {"TextQR", [](auto& s) { s.Options.b7 = 1; }, "Opt_TextQR", "выключено", "включено"},
    {"CountInCheck", [](auto& s) { s.Options.b8 = 1; }, "Opt_CountInCheck", "выключено", "включено"},
    {"BaseTax", [](auto& s) { s.Options.b9 = 2; }, "Opt_B9", "СНО: не выбрана, полный X-отчёт: нет",
     "СНО: УСН доход, полный X-отчёт: нет"},
    {"FullX", [](auto& s) { s.Options.b9 = 16 + 1; }, "Opt_B9", "СНО: не выбрана, полный X-отчёт: нет",
     "СНО: ОСН, полный X-отчёт: да"},
    {"OfdAddr", [](auto& s) { s.Ofd.Port = 7778; }, "Ofd_Addr", "ofd.example.ru:7777", "ofd.example.ru:7778"},
    {"OfdClient", [](auto& s) { s.Ofd.Client = "0"; }, "Ofd_Client", "Внешний", "Встроенный (LAN)"},
    {"OfdTimers", [](auto& s) { s.Ofd.TimerFN = 40; }, "Ofd_Timers", "ФН:30, ОФД:60", "ФН:40, ОФД:60"},
    {"OismAddr", [](auto& s) { s.Oism.Addr = "oism2.example.ru"; }, "Oism_Addr", "oism.example.ru:9000",
     "oism2.example.ru:9000"},
    // Two identical texts once: the row showed only the address and port.
    {"LanGatewayOnly", [](auto& s) { s.Lan.Gw = "192.168.1.254"; }, "Lan_Settings",
     "IP 192.168.1.50, маска 255.255.255.0, шлюз 192.168.1.1, порт 8200",
     "IP 192.168.1.50, маска 255.255.255.0, шлюз 192.168.1.254, порт 8200"},
    {"LanMaskOnly", [](auto& s) { s.Lan.Mask = "255.255.0.0"; }, "Lan_Settings",
     "IP 192.168.1.50, маска 255.255.255.0, шлюз 192.168.1.1, порт 8200",
     "IP 192.168.1.50, маска 255.255.0.0, шлюз 192.168.1.1, порт 8200"},
    // No control shows DNS: it is named only when it is what changed.
    {"LanDnsOnly", [](auto& s) { s.Lan.Dns = ""; }, "Lan_Settings",
     "IP 192.168.1.50, маска 255.255.255.0, шлюз 192.168.1.1, порт 8200, DNS 8.8.8.8",
     "IP 192.168.1.50, маска 255.255.255.0, шлюз 192.168.1.1, порт 8200, DNS не задан"},
    {"LanAddrAndPort", [](auto& s) { s.Lan.Addr = "10.0.0.7"; s.Lan.Port = 8201; }, "Lan_Settings",
     "IP 192.168.1.50, маска 255.255.255.0, шлюз 192.168.1.1, порт 8200",
     "IP 10.0.0.7, маска 255.255.255.0, шлюз 192.168.1.1, порт 8201"},
    {"ClicheText", [](auto& s) { s.Cliches[1][0].Text = "ИП Иванов"; }, "Cliche_1_0",
     "«ООО Ромашка» (центр, шрифт B, масштаб 1×0)", "«ИП Иванов» (центр, шрифт B, масштаб 1×0)"},
    {"ClicheFormat", [](auto& s) { s.Cliches[1][0].Format = "122022"; }, "Cliche_1_0",
     "«ООО Ромашка» (центр, шрифт B, масштаб 1×0)",
     "«ООО Ромашка» (справа, шрифт A, масштаб 2×2, подчёркивание: вся строка, инверсия)"},
    {"ClicheUnderlineText", [](auto& s) { s.Cliches[1][0].Format = "010110"; }, "Cliche_1_0",
     "«ООО Ромашка» (центр, шрифт B, масштаб 1×0)",
     "«ООО Ромашка» (слева, шрифт B, масштаб 1×0, подчёркивание: текст)"},
    {"ClicheCleared", [](auto& s) { s.Cliches[1][0] = {"", "000000"}; }, "Cliche_1_0",
     "«ООО Ромашка» (центр, шрифт B, масштаб 1×0)", "пустая строка (слева, шрифт A, масштаб 0×0)"},
    // A line the device did not report: empty, in the default format.
    {"ClicheAdded", [](auto& s) { s.Cliches[3] = {{"Спасибо", "000001"}}; }, "Cliche_3_0",
     "пустая строка (слева, шрифт A, масштаб 0×0)", "«Спасибо» (центр, шрифт A, масштаб 0×0)"},
};

// Parameterised over kCases, so each kind of change runs and fails as its own test.
class ChangeTextsTest : public testing::TestWithParam<Case> {};

TEST_P(ChangeTextsTest, ReadsAsTheFormShowsIt) {
    const Case& c = GetParam();
    // base() is called twice, once for the copy that gets edited and once for the reference, so an
    // edit never touches the snapshot it is compared with.
    SettingsSnapshot edited = base();
    c.edit(edited);
    // Compare takes shared pointers to const snapshots. Exactly one change is required, so an edit
    // that also moves another setting fails here.
    const auto changes = settings::Compare(std::make_shared<const SettingsSnapshot>(base()),
                                           std::make_shared<const SettingsSnapshot>(edited));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].ID, c.id);
    // Both sides are written as the service tab shows them. For example, timezone 5 is "UTC+5
    // (Екб)", 254 is "Не настроено" and 13 is "13 (нет в списке)"; Options.b9 of 16 + 1 reads as
    // ОСН with full X-report, while 2 alone reads as УСН доход without it.
    const ChangeTexts texts = changeTexts(changes[0]);
    EXPECT_EQ(texts.before, c.before);
    EXPECT_EQ(texts.after, c.after);
    // Equal texts would put a row in the review with nothing visibly changed; the LAN cases guard
    // this by spelling out every address part.
    EXPECT_NE(texts.before, texts.after) << "a change whose two texts read the same";
}

// The generator returns the case name, so a failure shows as
// EveryKind/ChangeTextsTest.ReadsAsTheFormShowsIt/<name>. The names must be unique and made only
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryKind, ChangeTextsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace ts::app
