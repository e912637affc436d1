/*
 * Converts between the device's option record, cliche lines and tax list on one side and the texts
 * and flags of the service form on the other. Tables of member pointers pair each option field
 * with its form field, so fillOptions and optionsFromView walk the same pairs in opposite
 * directions. b9 is split into a flag and a code on the way in and rebuilt from them on the way
 * out. The cliche line setters keep each line's Format in step with its properties.
 */
#include "app/service/service_view_model.h"

#include <cstdint>

#include "app/code_lists.h"
#include "common/text.h"

namespace ts::app {
namespace {

using driver::DeviceOptions;

// Options shown as a code in a combo box.
struct CodeOption {
    // A pointer to one option member, applied to a DeviceOptions with .* so that one loop serves
    // every option.
    int64_t DeviceOptions::*bit;
    std::string ServiceViewModel::*field;
};
constexpr CodeOption kCodeOptions[] = {
    {&DeviceOptions::b1, &ServiceViewModel::OptQRPos},
    {&DeviceOptions::b2, &ServiceViewModel::OptRounding},
    {&DeviceOptions::b5, &ServiceViewModel::OptDrawerTrig},
};

// Options shown as a check box.
struct FlagOption {
    int64_t DeviceOptions::*bit;
    bool ServiceViewModel::*field;
};
constexpr FlagOption kFlagOptions[] = {
    {&DeviceOptions::b3, &ServiceViewModel::OptCut},
    {&DeviceOptions::b4, &ServiceViewModel::OptAutoTest},
    {&DeviceOptions::b6, &ServiceViewModel::OptNearEnd},
    {&DeviceOptions::b7, &ServiceViewModel::OptTextQR},
    {&DeviceOptions::b8, &ServiceViewModel::OptCountInCheck},
};

// Tax systems by the code the registration reports.
struct TaxName {
    const char* code;
    const char* name;
};
constexpr TaxName kTaxNames[] = {
    {"0", "ОСН"}, {"1", "УСН доход"}, {"2", "УСН д-р"}, {"3", "ЕНВД"}, {"4", "ЕСХН"}, {"5", "Патент"},
};

// A code that is not a number becomes 0 through integerValue.
int propertyCode(const std::string& code) { return static_cast<int>(integerValue(code)); }

}  // namespace

void ClicheItemWrapper::SetInvert(bool on) {
    Line.Props.Invert = on;
    updateFormat();
}

void ClicheItemWrapper::SetWidth(int width) {
    Line.Props.Width = width;
    updateFormat();
}

void ClicheItemWrapper::SetHeight(int height) {
    Line.Props.Height = height;
    updateFormat();
}

void ClicheItemWrapper::SetFont(const std::string& code) {
    Line.Props.Font = propertyCode(code);
    updateFormat();
}

void ClicheItemWrapper::SetUnderline(const std::string& code) {
    Line.Props.Underline = propertyCode(code);
    updateFormat();
}

void ClicheItemWrapper::SetAlign(const std::string& code) {
    Line.Props.Align = propertyCode(code);
    updateFormat();
}

// Every property setter calls this after changing Props, so Format never lags behind them. SetText
// does not call it, because the text is not part of the format.
void ClicheItemWrapper::updateFormat() { Line.Format = settings::BuildFormat(Line.Props); }

std::vector<ClicheItemWrapper> emptyClicheItems() {
    std::vector<ClicheItemWrapper> items(kClicheLines);
    // The index is set here because the value-initialized items all start at 0.
    for (int i = 0; i < kClicheLines; ++i) items[static_cast<size_t>(i)].Index = i;
    return items;
}

ServiceViewModel makeServiceViewModel(settings::WallTime pcNow) {
    ServiceViewModel model;
    model.TargetTimeStr = settings::formatDisplayTime(pcNow);
    return model;
}

std::string taxName(const std::string& code) {
    for (const TaxName& t : kTaxNames) {
        if (code == t.code) return t.name;
    }
    return "СНО #" + code;
}

int64_t integerValue(const std::string& text) { return decimalValue(text, kSigned).value_or(0); }

void fillOptions(ServiceViewModel& model, const DeviceOptions& options) {
    for (const CodeOption& o : kCodeOptions) model.*o.field = std::to_string(options.*o.bit);
    // A box is checked only for the value 1, so a value of 2 shows unchecked and is written back
    // as 0.
    for (const FlagOption& o : kFlagOptions) model.*o.field = options.*o.bit == 1;
    // For b9 = 51 (32 + 16 + 3), FullX is true and BaseTax is "3". The bit worth 32 passes neither
    // test, so optionsFromView writes back 19.
    model.OptB9_FullX = (options.b9 & kFullXBit) != 0;
    model.OptB9_BaseTax = std::to_string(options.b9 & kBaseTaxMask);
}

DeviceOptions optionsFromView(const ServiceViewModel& model) {
    DeviceOptions options;
    for (const CodeOption& o : kCodeOptions) options.*o.bit = integerValue(model.*o.field);
    for (const FlagOption& o : kFlagOptions) options.*o.bit = model.*o.field ? 1 : 0;
    options.b9 = integerValue(model.OptB9_BaseTax) + (model.OptB9_FullX ? kFullXBit : 0);
    return options;
}

std::vector<NV> baseTaxItems(const std::string& taxSystems) {
    // Code "0" means no base tax, and system k gets code k + 1 to match the low bits of b9. For
    // "0,5" the items are Не выбрано/0, ОСН/1 and Патент/6.
    std::vector<NV> items{{"Не выбрано", "0"}};
    if (taxSystems.empty()) return items;
    for (const std::string& piece : splitCodeList(taxSystems)) {
        if (piece.empty()) continue;
        const auto n = decimalValue(piece, kSigned);
        // The bound keeps n + 1 from overflowing int64_t.
        if (n && *n < INT64_MAX) items.push_back({taxName(piece), std::to_string(*n + 1)});
    }
    return items;
}

void fillClicheItems(std::vector<ClicheItemWrapper>& items, const std::vector<driver::ClicheLineData>& lines) {
    for (size_t i = 0; i < items.size(); ++i) {
        settings::Line& line = items[i].Line;
        line.Text = i < lines.size() ? lines[i].Text : "";
        line.Format = i < lines.size() ? lines[i].Format : settings::kDefaultClicheFormat;
        // Missing lines get the default format. The properties are always parsed from the final
        // Format, so the accessors agree with it.
        line.Props = settings::ParseFormat(line.Format);
    }
}

}  // namespace ts::app
