// The service form without a device: conversions, tables, captions, clocks
// and the cliche editor over a reading made up in the test.
#include <algorithm>

#include <gtest/gtest.h>

#include "app/service/service_button.h"
#include "app/service/service_cliche.h"
#include "app/service/service_clock.h"
#include "app/service/service_snapshot.h"
#include "app/service/service_state.h"
#include "app/service/service_tables.h"
#include "settings/compare.h"

namespace ts::app {
namespace {

using driver::DeviceOptions;
using settings::parseDisplayTime;

// Unwraps the parse result without checking it, so it is only called with well-formed display
// times such as "15.03.2024 09:00:00".
settings::WallTime at(const char* text) { return parseDisplayTime(text).value(); }

// Each case fills the form from device options, then writes the form back with optionsFromView.
// The expected result is `back`, not the input: b0 is dropped, a b3 other than 0 or 1 becomes
// unchecked and is written as 0, and b9 keeps only its 16 bit (full X-report) and its four low
// bits (base tax). For example, 34 = 32 + 2 shows base tax "2" and is written back as 2.
TEST(ServiceOptions, DeviceToFormAndBack) {
    const struct {
        const char* what;
        DeviceOptions device;
        bool cut, fullX;
        const char* baseTax;
        DeviceOptions back;  // what the form writes
    } cases[] = {
        {"b9 = 18: full X-report and base tax 2", {.b3 = 1, .b9 = 18}, true, true, "2", {.b3 = 1, .b9 = 18}},
        {"b3 = 2 cannot be shown: unchecked, written 0", {.b3 = 2}, false, false, "0", {.b3 = 0}},
        {"b9 = 16: full X-report, no base tax", {.b9 = 16}, false, true, "0", {.b9 = 16}},
        {"b9 = 15: all four low bits", {.b9 = 15}, false, false, "15", {.b9 = 15}},
        {"b9 = 34: the bit of 32 is not kept", {.b9 = 34}, false, false, "2", {.b9 = 2}},
        {"b0 is never written", {.b0 = 7, .b3 = 1}, true, false, "0", {.b3 = 1}},
        {"codes and flags each in their field",
         {.b1 = 2, .b2 = 3, .b3 = 1, .b4 = 1, .b5 = 0, .b6 = 1, .b7 = 1, .b8 = 1, .b9 = 1},
         true, false, "1",
         {.b1 = 2, .b2 = 3, .b3 = 1, .b4 = 1, .b5 = 0, .b6 = 1, .b7 = 1, .b8 = 1, .b9 = 1}},
    };
    // SCOPED_TRACE puts the case's description on every failure inside the loop, so a failing row
    // can be told apart from the others.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ServiceViewModel model;
        fillOptions(model, c.device);
        EXPECT_EQ(model.OptCut, c.cut);
        EXPECT_EQ(model.OptB9_FullX, c.fullX);
        EXPECT_EQ(model.OptB9_BaseTax, c.baseTax);
        EXPECT_EQ(optionsFromView(model), c.back);
    }

    // A separate model checks that code-valued options are shown as decimal strings (b1 → QR
    // position, b2 → rounding, b5 → drawer trigger) and that b4, b6, b7 and b8 become checkboxes.
    ServiceViewModel model;
    fillOptions(model, {.b1 = 2, .b2 = 3, .b4 = 1, .b5 = 0, .b6 = 1, .b7 = 1, .b8 = 1});
    EXPECT_EQ(model.OptQRPos, "2");
    EXPECT_EQ(model.OptRounding, "3");
    EXPECT_EQ(model.OptDrawerTrig, "0");
    EXPECT_TRUE(model.OptAutoTest && model.OptNearEnd && model.OptTextQR && model.OptCountInCheck);

    // Texts that are not numbers write 0.
    for (const char* text : {"", "x", "2x", " 2"}) {
        // With full X-report kept on, b9 = 16 + 0 shows that an unreadable base tax adds nothing.
        // A leading space counts as unreadable here, and the same texts make the QR position b1
        // equal to 0.
        model.OptB9_BaseTax = text;
        model.OptB9_FullX = true;
        model.OptQRPos = text;
        EXPECT_EQ(optionsFromView(model).b9, 16) << '"' << text << '"';
        EXPECT_EQ(optionsFromView(model).b1, 0) << '"' << text << '"';
    }
}

// baseTaxItems always starts with "Не выбрано"/"0". Each registered tax-system number n becomes an
// item with code n + 1: 0 → "ОСН"/"1", 5 → "Патент"/"6", and an unknown 9 → "СНО #9"/"10". Blank
// entries and entries that are not numbers, such as "x", are skipped, while " 9" is accepted. A
// number whose n + 1 would overflow int64 is dropped.
TEST(ServiceOptions, BaseTaxListFromTheRegisteredTaxSystems) {
    const struct {
        std::string taxSystems;
        std::vector<NV> items;
    } cases[] = {
        {"0,5, 9,x", {{"Не выбрано", "0"}, {"ОСН", "1"}, {"Патент", "6"}, {"СНО #9", "10"}}},
        {"", {{"Не выбрано", "0"}}},
        {" , ,", {{"Не выбрано", "0"}}},
        {"1,2,3,4",
         {{"Не выбрано", "0"}, {"УСН доход", "2"}, {"УСН д-р", "3"}, {"ЕНВД", "4"}, {"ЕСХН", "5"}}},
        {"9223372036854775807", {{"Не выбрано", "0"}}},  // n + 1 would not fit
    };
    for (const auto& c : cases) EXPECT_EQ(baseTaxItems(c.taxSystems), c.items) << c.taxSystems;
}

// Splits a typed server text into address and port. A trailing colon gives port 0. An unbracketed
// text with several colons is taken whole as an IPv6 address with port 0. Brackets are stripped
// when a port follows.
TEST(ServiceSnapshot, ServerTextsSplitAndJoin) {
    // Typed into "ОФД:" → the snapshot's address and port.
    const struct {
        std::string text, addr;
        int64_t port;
    } typed[] = {
        {"host:8080", "host", 8080}, {"host:", "host", 0},  {"fe80::1", "fe80::1", 0},
        {"[::1]:21", "::1", 21},     {"", "", 0},           {"10.0.0.1", "10.0.0.1", 0},
    };
    // The same text goes into the OFD and OISM fields so that both are shown to split alike.
    // viewModelToSnapshot accepts nullptr when there is no current snapshot.
    for (const auto& c : typed) {
        ServiceViewModel model;
        model.OfdString = c.text;
        model.OismString = c.text;
        const settings::SettingsSnapshot s = viewModelToSnapshot(model, nullptr);
        EXPECT_EQ(s.Ofd.Addr, c.addr) << c.text;
        EXPECT_EQ(s.Ofd.Port, c.port) << c.text;
        EXPECT_EQ(s.Oism.Addr, c.addr) << c.text;
        EXPECT_EQ(s.Oism.Port, c.port) << c.text;
    }
    // Read → the text shown → split back to the same address and port.
    const struct {
        std::string addr;
        int64_t port;
        std::string text;
    } read[] = {
        {"ofd.ru", 0, "ofd.ru"}, {"ofd.ru", 7777, "ofd.ru:7777"}, {"", 0, ""}, {"", 21, ":21"},
        {"::1", 21, "[::1]:21"},  {"::1", 0, "::1"},
    };
    // serverText is the inverse of the split. Port 0 is left out, an empty address with a port
    // gives ":21", and an IPv6 address is bracketed only when a port follows. Each text is then
    // split again to check the round trip.
    for (const auto& c : read) {
        EXPECT_EQ(serverText(c.addr, c.port), c.text);
        ServiceViewModel model;
        model.OfdString = serverText(c.addr, c.port);
        const settings::SettingsSnapshot s = viewModelToSnapshot(model, nullptr);
        EXPECT_EQ(s.Ofd.Addr, c.addr) << c.text;
        EXPECT_EQ(s.Ofd.Port, c.port) << c.text;
    }
}

// emptyClicheItems gives ten rows. fillClicheItems overwrites them from the device's header lines,
// and every row past the header is reset, so row 5's earlier "старое" becomes empty with format
// "000000" and default props.
TEST(ServiceSnapshot, ClicheItemsFromAHeaderOfThreeLines) {
    std::vector<ClicheItemWrapper> items = emptyClicheItems();
    items[5].Line = {"старое", "100000", settings::ParseFormat("100000")};
    fillClicheItems(items, {{"ООО Ромашка", "000011"}, {"", "012112"}, {"ИНН 7700000000", "1"}});
    ASSERT_EQ(items.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(items[size_t(i)].Index, i);
    EXPECT_EQ(items[0].Text(), "ООО Ромашка");
    EXPECT_EQ(items[0].Align(), "1");
    EXPECT_EQ(items[0].Underline(), "1");
    EXPECT_EQ(items[1].Format(), "012112");
    EXPECT_EQ(items[1].Width(), 1);
    EXPECT_EQ(items[1].Height(), 2);
    EXPECT_EQ(items[1].Font(), "1");
    EXPECT_EQ(items[2].Format(), "1");  // as the device gave it, until the form is taken
    EXPECT_TRUE(items[2].Invert());
    for (size_t i = 3; i < 10; ++i) {
        EXPECT_EQ(items[i].Text(), "") << i;
        EXPECT_EQ(items[i].Format(), "000000") << i;
        EXPECT_EQ(items[i].Line.Props, settings::Props{}) << i;
    }

    // Taking the form normalises the formats and fills the header on screen;
    // the other headers come from the current snapshot.
    ServiceViewModel model;
    // Taking the form with type "3" builds header 3 from the ten on-screen rows. Header 1 is
    // copied from `current`, and current's old header 3 is replaced. The short format "1" is
    // normalised to "100000" both in the snapshot and in the model's own rows, so
    // viewModelToSnapshot also updates the model it is given.
    model.ClicheItems = items;
    model.SelectedClicheType = "3";
    settings::SettingsSnapshot current;
    current.Cliches[1] = {{"заголовок", "000000"}};
    current.Cliches[3] = {{"будет заменён", "000000"}};
    const settings::SettingsSnapshot s = viewModelToSnapshot(model, &current);
    EXPECT_EQ(s.headerLines(1), current.Cliches[1]);
    ASSERT_EQ(s.headerLines(3).size(), 10u);
    EXPECT_EQ(s.headerLines(3)[2], (driver::ClicheLineData{"ИНН 7700000000", "100000"}));
    EXPECT_EQ(model.ClicheItems[2].Format(), "100000");

    // The editor's properties rebuild the format.
    ClicheItemWrapper item;
    item.SetWidth(12);
    item.SetAlign("2");
    item.SetFont("x");
    item.SetInvert(true);
    EXPECT_EQ(item.Format(), "180002");
}

// The idle caption depends only on the pending count: 0 means read, n means write with n in
// brackets. buttonAfterRecalc takes the count from pendingChanges and disables the button while
// serviceLoading is set, keeping the caption.
TEST(ServiceButtonCaption, EveryState) {
    ServiceSettingsState state;
    EXPECT_EQ(idleButton(0), (ServiceButton{"Считать", true}));
    EXPECT_EQ(idleButton(1), (ServiceButton{"Записать (1)", true}));
    EXPECT_EQ(idleButton(12), (ServiceButton{"Записать (12)", true}));
    EXPECT_EQ(readingButton(), (ServiceButton{"Чтение...", false}));
    EXPECT_EQ(writingButton(), (ServiceButton{"Запись...", false}));
    EXPECT_EQ(writingButton(2, 3), (ServiceButton{"Запись 2/3...", false}));
    state.pendingChanges.resize(2);
    EXPECT_EQ(buttonAfterRecalc(state), (ServiceButton{"Записать (2)", true}));
    state.serviceLoading = true;
    EXPECT_EQ(buttonAfterRecalc(state), (ServiceButton{"Записать (2)", false}));
}

// kktClockColour compares device time with the target. A difference of up to 5:00 is green, and
// 5:01 either way is red. A device text that is not a time gives black. An unreadable target gives
// nullopt, which means the current colour is kept. A one-digit day counts as unreadable.
TEST(ServiceClock, ColoursAdvanceAndTheTimeToSet) {
    const Rgb green{0, 128, 0}, red{255, 0, 0}, black{0, 0, 0};
    const struct {
        const char* kkt;
        const char* target;
        std::optional<Rgb> colour;
    } cases[] = {
        {"01.02.2024 10:00:00", "01.02.2024 10:05:00", green},
        {"01.02.2024 10:00:00", "01.02.2024 10:05:01", red},
        {"01.02.2024 10:00:00", "01.02.2024 09:54:59", red},
        {"Нет подключения", "01.02.2024 10:00:00", black},
        {"01.02.2024 10:00:00", "1.02.2024 10:00:00", std::nullopt},  // target unreadable: colour kept
        {"01.02.2024 10:00:00", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kktClockColour(c.kkt, std::string(c.target)), c.colour) << c.kkt << " / " << c.target;
    }

    // Advances the device clock by one second, rolling over minutes, hours, day, month and year. A
    // text that is not a time yields nullopt.
    EXPECT_EQ(advanceDeviceClock("31.12.2024 23:59:59"), "01.01.2025 00:00:00");
    EXPECT_EQ(advanceDeviceClock("Нет подключения"), std::nullopt);

    // parseTimeToSet is strict. Day and month need two digits, seconds are required, nothing may
    // trail, and the date must exist: 29.02 passes in 2024 and fails in 2023. Each success prints
    // back to the same text through displayTimeOf, and each failure has the one message checked
    // below.
    const struct {
        const char* text;
        std::optional<driver::DateTime> time;
    } typed[] = {
        {"31.12.2024 23:59:59", driver::DateTime{2024, 12, 31, 23, 59, 59}},
        {"29.02.2024 00:00:00", driver::DateTime{2024, 2, 29, 0, 0, 0}},
        {"1.1.2024 10:00:00", std::nullopt},
        {"29.02.2023 00:00:00", std::nullopt},
        {"2024-01-01 10:00:00", std::nullopt},
        {"01.01.2024 10:00", std::nullopt},
        {"01.01.2024 10:00:00 ", std::nullopt},
    };
    for (const auto& c : typed) {
        const auto parsed = parseTimeToSet(c.text);
        if (c.time) {
            ASSERT_TRUE(parsed.ok()) << c.text;
            EXPECT_EQ(parsed.value(), *c.time) << c.text;
            EXPECT_EQ(displayTimeOf(parsed.value()), c.text);
        } else {
            ASSERT_FALSE(parsed.ok()) << c.text;
            EXPECT_EQ(parsed.error().message(), "Некорректный формат времени.\nОжидается: ДД.ММ.ГГГГ ЧЧ:ММ:СС");
        }
    }
}

// Compare over two snapshots that differ in every compared field must give 21 changes. Their bold
// labels must cover every label in serviceLabels, and each change ID must map to a read query.
TEST(ServiceTables, EverySettingHasItsLabelsAndQuery) {
    // Two snapshots differing in everything Compare looks at.
    auto a = std::make_shared<settings::SettingsSnapshot>();
    auto b = std::make_shared<settings::SettingsSnapshot>();
    b->Printer = {"2", 1, 1, 1, 0, 0};
    b->Drawer = {1, 1, 1};
    b->Timezone = 1;
    b->Options = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    b->Ofd = {"x", 1, "0", 1, 1};
    b->Oism = {"x", "", 1};
    b->Lan = {"x", 1, "x", "x", "x"};
    b->Cliches[4] = {{"", ""}, {"x", ""}};
    const auto changes = settings::Compare(a, b);
    ASSERT_EQ(changes.size(), 21u);
    std::set<ServiceLabel> all;
    for (const auto& l : serviceLabels()) all.insert(l.label);
    std::set<ServiceLabel> bold = boldLabels(changes);
    EXPECT_EQ(bold, all) << "every label belongs to a setting";
    for (const auto& c : changes) EXPECT_TRUE(readQueryOf(c.ID)) << c.ID;
    // Cliche IDs map to the header query by their header number. An ID that does not have that
    // shape has no query.
    EXPECT_EQ(readQueryOf("Cliche_4_1"), "GetHeader(4)");
    EXPECT_EQ(readQueryOf("Cliche_x"), std::nullopt);

    // Filters the changes down to the one ID and returns its bold labels. A single setting can
    // light up several labels, and a cliche line lights none.
    const auto only = [&](const char* id) {
        std::vector<settings::Change> one;
        for (const auto& c : changes) {
            if (c.ID == id) one.push_back(c);
        }
        return boldLabels(one);
    };
    EXPECT_EQ(only("Drawer_Settings"), (std::set{ServiceLabel::DrawerPin, ServiceLabel::DrawerRise, ServiceLabel::DrawerFall}));
    EXPECT_EQ(only("Opt_B9"), (std::set{ServiceLabel::BaseTax, ServiceLabel::FullX}));
    EXPECT_EQ(only("Printer_Paper"), (std::set{ServiceLabel::PrintPaper}));
    EXPECT_TRUE(only("Cliche_4_1").empty());
    // labelsOfQueries maps a read query to the labels it fills. The one OFD query covers four
    // labels.
    EXPECT_EQ(labelsOfQueries({"GetOfdSettings"}),
              (std::set{ServiceLabel::Ofd, ServiceLabel::OfdClient, ServiceLabel::TimerFN, ServiceLabel::TimerOFD}));

    // The combo lists keep their codes in list order.
    const ServiceComboItems& items = serviceComboItems();
    // Twelve timezone entries, with code "254" last for "not configured". Cliche type "3" sits at
    // index 2, and the OFD client's code "0" sits at index 1, so list index and code differ.
    EXPECT_EQ(items.Timezone.size(), 12u);
    EXPECT_EQ(items.Timezone.back(), (NV{"Не настроено", "254"}));
    EXPECT_EQ(items.ClicheType.at(2), (NV{"3 - Подвал (Реклама)", "3"}));
    EXPECT_EQ(items.OfdClient.at(1), (NV{"Встроенный (LAN)", "0"}));
}

// A reading made up here: header 1 of three lines, header 3 of one, header 2
// and the printer not read.
DeviceSettings sampleReading() {
    // Options b3 = 2 cannot be shown, so the form and the initial snapshot hold 0. Header 4 reads
    // as empty, while header 2 and the printer are listed as failures. Registration is set even
    // though its query is also listed as failing.
    DeviceSettings read;
    read.Time = {2024, 3, 15, 9, 5, 0};
    read.Ofd = driver::OfdSettings{"ofd.ru", 0, "1", 60, 10};
    read.Oism = driver::OismSettings{"oism.ru", 7790};
    read.Lan = driver::LanSettings{"192.168.1.50", 8200, "255.255.255.0", "192.168.1.1", "192.168.1.1"};
    read.Drawer = driver::DrawerSettings{5, 100, 100};
    read.Options = DeviceOptions{.b3 = 2, .b9 = 18};
    read.Timezone = 3;
    read.Registration = driver::RegData{};
    read.Registration->TaxSystems = "0,1";
    read.Headers[1] = {{"ООО Ромашка", "000001"}, {"ИНН 7700000000", "000000"}, {"", "000000"}};
    read.Headers[3] = {{"Спасибо!", "000001"}};
    read.Headers[4] = {};
    read.Failures = {{"GetPrinterSettings", Error("нет ответа")}, {"GetHeader(2)", Error("нет ответа")},
                     {"GetRegistrationData", Error("не важно")}};
    return read;
}

// SetUp builds the form at 09:00 and then finishes a read of sampleReading with target time 09:07.
// Every test therefore starts from a read form with nothing pending.
class ServiceForm : public ::testing::Test {
protected:
    void SetUp() override {
        model = makeServiceViewModel(at("15.03.2024 09:00:00"));
        finishRead(model, state, sampleReading(), "1", at("15.03.2024 09:07:00"));
    }
    // Asserts that recalcChanges ran, since it returns false while loading or before any read.
    // Then returns the pending IDs in the order recalcChanges stored them.
    std::vector<std::string> pendingIds() {
        EXPECT_TRUE(recalcChanges(model, state));
        std::vector<std::string> ids;
        for (const auto& c : state.pendingChanges) ids.push_back(c.ID);
        return ids;
    }

    ServiceViewModel model;
    ServiceSettingsState state;
};

// The OFD port 0 shows the address alone. The unread printer keeps its initial "1". The failed
// registration query is not listed as unread. The initial snapshot is taken from the form, so it
// holds b3 = 0 and no header 2. That makes the form and the snapshot equal, so nothing is pending
// and no cliche row is marked.
TEST_F(ServiceForm, ReadFillsTheFormAndNothingIsPending) {
    EXPECT_EQ(model.KktTimeStr, "15.03.2024 09:05:00");
    EXPECT_EQ(model.TargetTimeStr, "15.03.2024 09:07:00");
    EXPECT_EQ(model.OfdString, "ofd.ru");
    EXPECT_EQ(model.OismString, "oism.ru:7790");
    EXPECT_EQ(model.LanDns, "192.168.1.1");
    EXPECT_EQ(model.PrintModel, "1");  // not read: the initial value stays
    EXPECT_FALSE(model.OptCut);
    EXPECT_EQ(model.OptB9_BaseTax, "2");
    EXPECT_EQ(model.OptB9_SNO, (std::vector<NV>{{"Не выбрано", "0"}, {"ОСН", "1"}, {"УСН доход", "2"}}));
    EXPECT_EQ(model.ClicheItems[1].Text(), "ИНН 7700000000");
    EXPECT_FALSE(state.serviceLoading);
    EXPECT_EQ(state.unreadQueries, (std::set<std::string>{"GetPrinterSettings", "GetHeader(2)"}));
    EXPECT_EQ(unreadSettingsLogLine(state),
              "[SERVICE] Не прочитано: Клише \"После пользователя\", Принтер. Эти настройки не будут записаны.");
    EXPECT_EQ(state.initialSettings->Options.b3, 0);
    EXPECT_EQ(state.initialSettings->Cliches.count(2), 0u);
    EXPECT_TRUE(pendingIds().empty());
    for (int row = 0; row < 10; ++row) EXPECT_FALSE(clicheRowChanged(state, model, row)) << row;
}

// The printer change is ignored because the printer was not read. The drawer and cut changes are
// pending, and Opt_Cut's old value is the 0 that the form showed, not the device's 2.
TEST_F(ServiceForm, ChangesOfUnreadSettingsAreNeverPending) {
    model.PrintModel = "2";
    model.OptCut = true;
    model.DrawerPin = 6;
    EXPECT_EQ(pendingIds(), (std::vector<std::string>{"Drawer_Settings", "Opt_Cut"}));
    EXPECT_EQ(state.pendingChanges[1].OldValue, settings::ChangeValue(int64_t{0}));

    // A line typed into the unread header 2 stays out as well; one of header 3 does not.
    model.SelectedClicheType = "2";
    // An edit in the unread header 2 is neither pending nor marked. An edit in header 3 is pending
    // as Cliche_3_1 even while header 3 is not on screen.
    ASSERT_TRUE(switchClicheHeader(model, state));
    ASSERT_TRUE(applyClicheLine(model, 0, {"Новая строка", "0", "0", "0", 0, 0, false}));
    EXPECT_EQ(pendingIds(), (std::vector<std::string>{"Drawer_Settings", "Opt_Cut"}));
    EXPECT_FALSE(clicheRowChanged(state, model, 0)) << "never written, so not marked";
    model.SelectedClicheType = "3";
    ASSERT_TRUE(switchClicheHeader(model, state));
    EXPECT_EQ(model.ClicheItems[0].Text(), "Спасибо!");
    ASSERT_TRUE(applyClicheLine(model, 1, {"Ждём снова", "1", "0", "0", 0, 0, false}));
    EXPECT_EQ(pendingIds(), (std::vector<std::string>{"Drawer_Settings", "Opt_Cut", "Cliche_3_1"}));
}

// Setting a value back to its read value clears the pending change, and the button returns to
// "Считать".
TEST_F(ServiceForm, ChangeAndChangeBack) {
    model.OptB9_FullX = false;
    const auto ids = pendingIds();
    EXPECT_EQ(ids, (std::vector<std::string>{"Opt_B9"}));
    EXPECT_EQ(buttonAfterRecalc(state).caption, "Записать (1)");
    EXPECT_EQ(boldLabels(state.pendingChanges), (std::set{ServiceLabel::BaseTax, ServiceLabel::FullX}));
    model.OptB9_FullX = true;
    EXPECT_TRUE(pendingIds().empty());
    EXPECT_EQ(buttonAfterRecalc(state).caption, "Считать");

    // While serviceLoading is set, recalcChanges returns false and leaves pendingChanges
    // untouched, even though DrawerPin has changed.
    state.serviceLoading = true;  // while a read runs nothing is recalculated
    model.DrawerPin = 9;
    EXPECT_FALSE(recalcChanges(model, state));
    EXPECT_TRUE(state.pendingChanges.empty());
}

TEST_F(ServiceForm, ClicheEditorLinesAndHeaders) {
    // Selecting the third row and applying it unchanged.
    ASSERT_TRUE(reloadEditor(model, 2));
    EXPECT_EQ(clicheEditorTitle(2), "Настройки строки №3");
    EXPECT_FALSE(applyClicheLine(model, 2, {"", "0", "0", "0", 0, 0, false}));
    EXPECT_EQ(clicheNoChangeText(2), "Нет изменений в строке 3");
    EXPECT_TRUE(pendingIds().empty());

    // Width 2 on row 2 (format 000000), centred: 020001, bold, one change.
    ASSERT_TRUE(reloadEditor(model, 1));
    // Width 2 with alignment "1" on format "000000" gives "020001". clicheCellText shows column 0
    // as the width, column 1 as the format and column 2 as the text. A row past the ten gives "".
    ASSERT_TRUE(applyClicheLine(model, 1, {model.TempClicheLine.Text(), "1", "0", "0", 2, 0, false}));
    EXPECT_EQ(clicheCellText(model.ClicheItems, 1, 1), "020001");
    EXPECT_EQ(clicheCellText(model.ClicheItems, 1, 0), "2");
    EXPECT_EQ(clicheCellText(model.ClicheItems, 1, 2), "ИНН 7700000000");
    EXPECT_EQ(clicheCellText(model.ClicheItems, 10, 0), "");
    EXPECT_TRUE(clicheRowChanged(state, model, 1));
    EXPECT_EQ(pendingIds(), (std::vector<std::string>{"Cliche_1_1"}));

    // Switching to header 3 and back keeps the edit, and it stays pending meanwhile.
    model.SelectedClicheType = "3";
    // Edits are kept per header. Header 1's change stays pending while header 3 is shown, and row
    // marks follow only the header on screen. Switching to the header already shown returns false.
    ASSERT_TRUE(switchClicheHeader(model, state));
    EXPECT_EQ(model.LastSelectedType, "3");
    EXPECT_EQ(pendingIds(), (std::vector<std::string>{"Cliche_1_1"}));
    EXPECT_FALSE(clicheRowChanged(state, model, 1));
    model.SelectedClicheType = "1";
    ASSERT_TRUE(switchClicheHeader(model, state));
    EXPECT_EQ(model.ClicheItems[1].Format(), "020001");
    EXPECT_TRUE(clicheRowChanged(state, model, 1));
    EXPECT_FALSE(switchClicheHeader(model, state)) << "same header";

    // A cleared line is bold and a change like any other: it is written empty.
    ASSERT_TRUE(applyClicheLine(model, 0, {"", "1", "0", "0", 0, 0, false}));
    EXPECT_TRUE(clicheRowChanged(state, model, 0));
    EXPECT_EQ(pendingIds(), (std::vector<std::string>{"Cliche_1_0", "Cliche_1_1"}));
    EXPECT_EQ(state.pendingChanges[0].OldValue, settings::ChangeValue(driver::ClicheLineData{"ООО Ромашка", "000001"}));
    EXPECT_EQ(state.pendingChanges[0].NewValue, settings::ChangeValue(driver::ClicheLineData{"", "000001"}));
    // Bold rows and pending changes are the same lines, row by row.
    for (int row = 0; row < 10; ++row) {
        const bool pending = std::any_of(state.pendingChanges.begin(), state.pendingChanges.end(),
                                         [&](const auto& c) { return c.ID == "Cliche_1_" + std::to_string(row); });
        EXPECT_EQ(clicheRowChanged(state, model, row), pending) << row;
    }

    // Restoring drops every edit, the other headers' too.
    model.SelectedClicheType = "3";
    // restoreInitialSettings empties pendingChanges and puts back both the form fields and every
    // header's lines.
    ASSERT_TRUE(switchClicheHeader(model, state));
    ASSERT_TRUE(applyClicheLine(model, 0, {"Пока!", "0", "0", "0", 0, 0, false}));
    model.SelectedClicheType = "1";
    ASSERT_TRUE(switchClicheHeader(model, state));
    model.DrawerRise = 50;
    EXPECT_EQ(pendingIds().size(), 4u);
    restoreInitialSettings(model, state);
    EXPECT_TRUE(state.pendingChanges.empty());
    EXPECT_EQ(model.DrawerRise, 100);
    EXPECT_EQ(model.ClicheItems[1].Format(), "000000");
    model.SelectedClicheType = "3";
    ASSERT_TRUE(switchClicheHeader(model, state));
    EXPECT_EQ(model.ClicheItems[0].Text(), "Спасибо!");
}

// With no initialSettings, recalcChanges and clicheRowChanged report nothing. switchClicheHeader
// returns false, yet LastSelectedType still follows the selection.
TEST(ServiceFormNoDevice, BeforeAnyReadNothingIsCompared) {
    ServiceViewModel model = makeServiceViewModel(at("15.03.2024 09:00:00"));
    ServiceSettingsState state;
    EXPECT_EQ(model.KktTimeStr, "Нет подключения");
    EXPECT_EQ(model.TargetTimeStr, "15.03.2024 09:00:00");
    EXPECT_EQ(model.OptB9_SNO, (std::vector<NV>{{"Не выбрано", "0"}}));
    model.PrintModel = "2";
    EXPECT_FALSE(recalcChanges(model, state));
    EXPECT_FALSE(clicheRowChanged(state, model, 0));
    model.SelectedClicheType = "2";
    EXPECT_FALSE(switchClicheHeader(model, state));
    EXPECT_EQ(model.LastSelectedType, "2");

    // A device that went away during a write: the read without a device
    // leaves the tab usable.
    state.serviceLoading = true;
    model.KktTimeStr = "15.03.2024 09:05:00";
    // finishReadWithoutDevice clears serviceLoading, resets the device time text and moves the
    // target time to the given time.
    finishReadWithoutDevice(model, state, at("15.03.2024 10:00:00"));
    EXPECT_FALSE(state.serviceLoading);
    EXPECT_EQ(model.KktTimeStr, "Нет подключения");
    EXPECT_EQ(model.TargetTimeStr, "15.03.2024 10:00:00");
}

}  // namespace
}  // namespace ts::app
