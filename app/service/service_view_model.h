// The service tab's data: every value its form shows and edits, and the ten
// lines of the header on screen. No Qt here: the tab binds its controls to
// these fields on the window thread; background tasks never touch it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/combo_item.h"
#include "driver/records.h"
#include "settings/cliche_format.h"
#include "settings/time_logic.h"

namespace ts::app {

inline constexpr const char* kNoConnectionText = "Нет подключения";
inline constexpr int kClicheLines = 10;  // lines of one header on the "Клише" page

// One line of the cliche table. The editor binds to the property accessors;
// setting a property rebuilds the format. Font, Underline and Align are
// codes as texts, so that they bind to the Code of the editor's combo items.
struct ClicheItemWrapper {
    int Index = 0;
    settings::Line Line{"", settings::kDefaultClicheFormat, {}};

    const std::string& Text() const { return Line.Text; }
    void SetText(std::string text) { Line.Text = std::move(text); }
    const std::string& Format() const { return Line.Format; }
    bool Invert() const { return Line.Props.Invert; }
    void SetInvert(bool on);
    int Width() const { return Line.Props.Width; }
    void SetWidth(int width);
    int Height() const { return Line.Props.Height; }
    void SetHeight(int height);
    std::string Font() const { return std::to_string(Line.Props.Font); }
    void SetFont(const std::string& code);  // 0 when the code is not a number
    std::string Underline() const { return std::to_string(Line.Props.Underline); }
    void SetUnderline(const std::string& code);
    std::string Align() const { return std::to_string(Line.Props.Align); }
    void SetAlign(const std::string& code);

    // Format = BuildFormat(Props).
    void updateFormat();
};

// Ten empty lines, Index 0 to 9, format "000000".
std::vector<ClicheItemWrapper> emptyClicheItems();

// Fields in the order and with the initial values the tab starts with.
struct ServiceViewModel {
    std::string KktTimeStr = kNoConnectionText;  // the device clock, or a status text
    std::string TargetTimeStr;                   // the time to set; makeServiceViewModel puts the PC time
    bool AutoSyncPC = true;

    std::string OfdString;      // "address" or "address:port"
    std::string OfdClient = "1";  // "1" external, "0" built-in (LAN)
    int64_t TimerFN = 0;
    int64_t TimerOFD = 0;
    std::string OismString;

    std::string LanAddr;
    int64_t LanPort = 0;
    std::string LanMask;
    std::string LanDns;  // no control shows it; kept and written back
    std::string LanGw;

    std::string PrintModel = "1";
    std::string PrintBaud = "115200";
    std::string PrintPaper = "80";
    std::string PrintFont = "0";

    std::string OptTimezone = "3";
    bool OptCut = true;            // b3
    bool OptAutoTest = false;      // b4
    bool OptNearEnd = false;       // b6
    bool OptTextQR = false;        // b7
    bool OptCountInCheck = false;  // b8
    std::string OptQRPos = "1";       // b1
    std::string OptRounding = "0";    // b2
    std::string OptDrawerTrig = "1";  // b5
    std::string OptB9_BaseTax = "0";  // b9, low four bits: 0 none, k + 1 tax system k
    bool OptB9_FullX = false;         // b9, bit value 16
    std::vector<NV> OptB9_SNO{{"Не выбрано", "0"}};  // the items of "Баз. СНО:"

    int64_t DrawerPin = 5;
    int64_t DrawerRise = 100;
    int64_t DrawerFall = 100;

    std::string SelectedClicheType = "1";  // header chosen in "Редактировать:"
    std::string LastSelectedType = "1";    // header whose lines ClicheItems hold
    std::vector<ClicheItemWrapper> ClicheItems = emptyClicheItems();
    ClicheItemWrapper CurrentClicheLine;  // not used by any operation
    ClicheItemWrapper TempClicheLine;     // the line in the editor
};

// The view model as the tab starts: the initial values, the PC time to set.
ServiceViewModel makeServiceViewModel(settings::WallTime pcNow);

// The integer value of a form text: its decimal value, 0 when it is not one.
int64_t integerValue(const std::string& text);

// Options b1..b9 to the form and back. b3, b4, b6, b7, b8 are check boxes
// (checked exactly when the value is 1; written as 1 or 0); b1, b2, b5 are
// codes as decimal texts; b9 is the full X-report box (bit value 16) and the
// base tax code (the low four bits). b0 is never shown and written back as 0.
inline constexpr int64_t kFullXBit = 16;
inline constexpr int64_t kBaseTaxMask = 0x0F;
void fillOptions(ServiceViewModel& model, const driver::DeviceOptions& options);
driver::DeviceOptions optionsFromView(const ServiceViewModel& model);

// A tax system's name by the code the registration reports ("1" → "УСН
// доход"); "СНО #n" for a code without one.
std::string taxName(const std::string& code);

// The items of "Баз. СНО:" from the registration's TaxSystems ("0,5, 9,x"):
// "Не выбрано" (code "0"), then every piece that is a decimal integer n, under
// its tax system's name or "СНО #n", with code n + 1. Other pieces are skipped.
std::vector<NV> baseTaxItems(const std::string& taxSystems);

// Ten items with the header's lines; missing lines are empty with "000000".
// Each item keeps its Index; its properties are parsed from the format.
void fillClicheItems(std::vector<ClicheItemWrapper>& items, const std::vector<driver::ClicheLineData>& lines);

}  // namespace ts::app
