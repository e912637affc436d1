/*
 * Renders a setting change's old and new values in the service tab's words, choosing a formatter
 * by the change's ID. changeTexts looks the formatter up and calls it once per side, passing the
 * opposite value so a formatter can compare the two sides. Combo settings name their code from
 * serviceComboItems, flags read 1 as on, Opt_B9 splits a bit field, and the LAN record lists its
 * fields. Any ID starting with "Cliche_" spells out a header line and its format. IDs without a
 * formatter fall back to settings::displayText on both sides.
 */
#include "app/service/change_texts.h"

#include <vector>

#include "app/service/service_tables.h"
#include "app/service/service_view_model.h"
#include "common/format.h"
#include "settings/cliche_format.h"

namespace ts::app {
namespace {

using settings::ChangeValue;

// The name of `code` in a combo's items.
std::string itemName(const std::vector<NV>& items, const std::string& code) {
    // Linear scan in which the first item with a matching code wins.
    for (const NV& item : items) {
        if (item.Code == code) return item.Name;
    }
    // A code the list lacks, e.g. "7", reads "7 (нет в списке)".
    return code + " (нет в списке)";
}

std::string codeText(const ChangeValue& value) { return settings::displayText(value); }

// Any alternative other than int64_t reads as 0, so flagWords shows such a value as "выключено".
int64_t integerOf(const ChangeValue& value) {
    const auto* number = std::get_if<int64_t>(&value);
    return number ? *number : 0;
}

// Item names are placed mid-sentence after a comma, so the leading capital is lowered. Matching is
// done on the UTF-8 bytes of each listed capital, e.g. a name starting with "Ц" becomes "ц" plus
// the rest. Names starting with any other letter are returned unchanged.
std::string lowerFirst(const std::string& name) {
    // The capitals the names of alignment and underline begin with.
    static const std::pair<const char*, const char*> kLower[] = {
        {"С", "с"}, {"Ц", "ц"}, {"Т", "т"}, {"В", "в"},
    };
    for (const auto& [upper, lower] : kLower) {
        if (name.rfind(upper, 0) == 0) return lower + name.substr(std::char_traits<char>::length(upper));
    }
    return name;
}

// One side of a change; `other` is the value on the other side.
using Words = std::string (*)(const ChangeValue& value, const ChangeValue& other);

// The pointer-to-member picks which combo list to search, giving one plain function per list so
// each fits the Words function pointer.
template <std::vector<NV> ServiceComboItems::*list>
std::string comboWords(const ChangeValue& value, const ChangeValue&) {
    return itemName(serviceComboItems().*list, codeText(value));
}

std::string flagWords(const ChangeValue& value, const ChangeValue&) {
    return integerOf(value) == 1 ? "включено" : "выключено";
}

// The masked bits hold the tax system as its item index plus one, with 0 meaning none, e.g. base 3
// → taxName("2"). The full X-report flag is read from its own bit.
std::string baseTaxWords(const ChangeValue& value, const ChangeValue&) {
    const int64_t b9 = integerOf(value);
    const int64_t base = b9 & kBaseTaxMask;
    const std::string tax = base == 0 ? "не выбрана" : taxName(std::to_string(base - 1));
    return "СНО: " + tax + ", полный X-отчёт: " + ((b9 & kFullXBit) != 0 ? "да" : "нет");
}

// Only the LAN record is formatted, and any other alternative falls back to plain codes. DNS is
// appended only when the two sides differ, and since each side is called with the other, both
// texts show it or neither does.
std::string lanWords(const ChangeValue& value, const ChangeValue& other) {
    const auto* lan = std::get_if<driver::LanSettings>(&value);
    if (!lan) return codeText(value);
    std::string text = ts::format("IP %s, маска %s, шлюз %s, порт %d", lan->Addr, lan->Mask, lan->Gw, lan->Port);
    const auto* otherLan = std::get_if<driver::LanSettings>(&other);
    if (otherLan && otherLan->Dns != lan->Dns) text += ", DNS " + (lan->Dns.empty() ? "не задан" : lan->Dns);
    return text;
}

// An empty format is parsed as kDefaultClicheFormat. Underline is mentioned only when non-zero,
// and inversion only when set.
std::string clicheWords(const ChangeValue& value, const ChangeValue&) {
    const auto* line = std::get_if<driver::ClicheLineData>(&value);
    if (!line) return codeText(value);
    const ServiceComboItems& items = serviceComboItems();
    const settings::Props p =
        settings::ParseFormat(line->Format.empty() ? settings::kDefaultClicheFormat : line->Format);
    std::string format = ts::format("%s, шрифт %s, масштаб %d×%d",
                                    lowerFirst(itemName(items.ClicheAlign, std::to_string(p.Align))),
                                    itemName(items.ClicheFont, std::to_string(p.Font)), p.Width, p.Height);
    if (p.Underline != 0) {
        format += ", подчёркивание: " + lowerFirst(itemName(items.ClicheUnderline, std::to_string(p.Underline)));
    }
    if (p.Invert) format += ", инверсия";
    const std::string text = line->Text.empty() ? "пустая строка" : "«" + line->Text + "»";
    return text + " (" + format + ")";
}

struct Formatter {
    const char* id;
    Words words;
};

// Every header line's change, "Cliche_h_j".
constexpr const char* kClichePrefix = "Cliche_";

// Built once on first use. A lookup matches IDs exactly, and the first matching entry wins.
const std::vector<Formatter>& formatters() {
    using C = ServiceComboItems;
    static const std::vector<Formatter> table{
        {"Printer_Model", comboWords<&C::PrintModel>},
        {"Printer_Font", comboWords<&C::PrintFont>},
        {"Timezone", comboWords<&C::Timezone>},
        {"Opt_QRPos", comboWords<&C::QRPos>},
        {"Opt_Rounding", comboWords<&C::Rounding>},
        {"Opt_Cut", flagWords},
        {"Opt_AutoTest", flagWords},
        {"Opt_DrawerTrig", comboWords<&C::DrawerTrig>},
        {"Opt_NearEnd", flagWords},
        {"Opt_TextQR", flagWords},
        {"Opt_CountInCheck", flagWords},
        {"Opt_B9", baseTaxWords},
        {"Ofd_Client", comboWords<&C::OfdClient>},
        {"Lan_Settings", lanWords},
    };
    return table;
}

Words wordsFor(const std::string& id) {
    for (const Formatter& f : formatters()) {
        if (id == f.id) return f.words;
    }
    // The prefix is checked only after no exact ID matched, so every "Cliche_h_j" line change
    // shares one formatter.
    if (id.rfind(kClichePrefix, 0) == 0) return clicheWords;
    return nullptr;
}

}  // namespace

ChangeTexts changeTexts(const settings::Change& change) {
    const Words words = wordsFor(change.ID);
    // Without a formatter both values show as plain codes.
    if (!words) return {codeText(change.OldValue), codeText(change.NewValue)};
    // Each side gets the other side's value as its second argument.
    return {words(change.OldValue, change.NewValue), words(change.NewValue, change.OldValue)};
}

}  // namespace ts::app
