/*
 * Holds the register's settings table and the lookups built on it. Each group names its GET/SET
 * key, whether SET may change it, and its attributes. Each attribute records whether it is an
 * integer, its allowed range and its factory text. findSettingsGroup searches that one table by
 * key. factorySettings copies every factory text into a map of group to attribute to text, then
 * points the OFD group at the given address.
 */
#include "sim/settings_groups.h"

namespace ts::sim {
namespace {

// As an upper bound this means no limit in practice.
constexpr int64_t kAny = INT64_MAX;

// Text attributes carry a range of 0..0, which is never checked because integer is false.
SettingAttribute text(const char* name, const char* factory) { return {name, false, 0, 0, factory}; }
// A number's default range starts at 0, so a negative value needs an explicit min, as POWER gives
// with INT64_MIN.
SettingAttribute number(const char* name, const char* factory, int64_t min = 0, int64_t max = kAny) {
    return {name, true, min, max, factory};
}

}  // namespace

const std::vector<SettingsGroup>& settingsGroups() {
    // A function-local static is built once, on the first call, with thread-safe initialization.
    // The returned reference stays valid for the whole program, so findSettingsGroup can return
    // pointers into it.
    static const std::vector<SettingsGroup> groups = {
        {"OFD", true,
         {text("OFD", "127.0.0.1"), number("PORT", "7777", 0, 65535), text("CLIENT", "1"),
          number("TimerFN", "60"), number("TimerOFD", "10")}},
        {"OISM", true, {text("OISM", "127.0.0.1"), number("PORT", "7790", 0, 65535)}},
        {"OKP", true, {text("OKP", "127.0.0.1"), number("PORT", "7791", 0, 65535)}},
        {"LAN", true,
         {text("LAN", "192.168.1.50"), text("MASK", "255.255.255.0"), number("PORT", "8200", 0, 65535),
          text("DNS", "192.168.1.1"), text("GW", "192.168.1.1")}},
        {"PRINTER", true,
         {text("PRINTER", "1"), number("BAUDRATE", "115200"), number("PAPER", "80"), number("FONT", "0", 0, 9),
          number("WIDTH", "576"), number("LENGTH", "0")}},
        {"CD", true, {number("CD", "0"), number("RISE", "100"), number("FALL", "100")}},
        {"COM", true, {number("COM", "115200")}},
        {"TIMEZONE", true, {number("TIMEZONE", "3", 1, 11)}},
        {"CASHIER", true, {text("CASHIER", ""), text("INN", "")}},
        {"POWER", true, {number("POWER", "0", INT64_MIN, kAny)}},
        {"OPTION", true,
         {number("b0", "0", 0, 255), number("b1", "0", 0, 255), number("b2", "0", 0, 255),
          number("b3", "0", 0, 255), number("b4", "0", 0, 255), number("b5", "0", 0, 255),
          number("b6", "0", 0, 255), number("b7", "0", 0, 255), number("b8", "0", 0, 255),
          number("b9", "0", 0, 255)}},
        {"TAX", false,
         {text("T1", "20%"), text("T2", "10%"), text("T3", "20/120"), text("T4", "10/110"), text("T5", "0%"),
          text("T6", "без НДС"), text("T7", "5%"), text("T8", "7%"), text("T9", "5/105"),
          text("T10", "7/107")}},
    };
    return groups;
}

const SettingsGroup* findSettingsGroup(const std::string& key) {
    for (const SettingsGroup& g : settingsGroups()) {
        // The key must match exactly, and an unknown key gives nullptr.
        if (key == g.key) return &g;
    }
    return nullptr;
}

SettingsValues factorySettings(const std::string& ofdHost, int ofdPort) {
    SettingsValues values;
    for (const SettingsGroup& g : settingsGroups()) {
        // operator[] creates each group's map on first use. Empty factory texts, as for CASHIER,
        // are still stored.
        for (const SettingAttribute& a : g.attributes) values[g.key][a.name] = a.factory;
    }
    // These overrides replace the table's factory OFD address and port. For example, ofdPort 9000
    // yields the text "9000".
    values["OFD"]["OFD"] = ofdHost;
    values["OFD"]["PORT"] = std::to_string(ofdPort);
    return values;
}

}  // namespace ts::sim
