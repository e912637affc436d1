// Settings commands: every settings group, the clock, the header lines, the
// options and the technological reset.
#include "driver/text_encoding.h"
#include "sim/register_core.h"

namespace ts::sim {

namespace {

// Counted in characters rather than bytes, so 64 Cyrillic letters, 128 bytes of UTF-8, still fit.
constexpr size_t kMaxClicheChars = 64;

// Every value is checked before any is stored, so a refused command changes
// nothing.
std::string writeGroup(Device& d, const std::string& key, const Command& c) {
    // An unknown or read-only group gives 99, an attribute the group lacks gives 96, and an
    // integer attribute outside its [min, max] gives 200. Other attributes are stored as text
    // unchecked. Only the attributes given are written, and the rest of the group keeps its
    // values.
    const SettingsGroup* group = findSettingsGroup(key);
    if (!group || !group->writable) return errorAnswer(99);
    const auto values = c.attributes();
    for (const auto& [name, value] : values) {
        const SettingAttribute* attribute = nullptr;
        for (const SettingAttribute& a : group->attributes) {
            if (name == a.name) attribute = &a;
        }
        if (!attribute) return errorAnswer(96, name);
        if (!attribute->integer) continue;
        const auto n = parseInteger(value);
        if (!n || *n < attribute->min || *n > attribute->max) return errorAnswer(200, name);
    }
    for (const auto& [name, value] : values) d.state.settings[key][name] = value;
    return kOkAnswer;
}

// The group name is the command's key, so SET OFD writes the OFD group.
std::string setGroup(Device& d, const Command& c) { return writeGroup(d, c.key(), c); }

std::string option(Device& d, const Command& c) {
    // Without attributes the command is a query and answers with the current OPTION group.
    if (!c.hasAttributes()) return answerSettingsGroup(d, "OPTION");
    return writeGroup(d, "OPTION", c);
}

std::string setDateTime(Device& d, const Command& c) {
    const auto date = c.attr("DATE");
    const auto time = c.attr("TIME");
    // With both missing, DATE is named.
    if (!date || !time) return errorAnswer(97, date ? "TIME" : "DATE");
    const auto wall = parseDeviceDateTime(*date, *time);
    if (!wall) return errorAnswer(204);
    // The clock may not be set earlier than the last archived document's time.
    if (!d.state.archive.empty() && *wall < d.state.archive.back().wallTime) return errorAnswer(602);
    // Only the offset is kept, so the device clock runs on with the host's: setting 10:00:00 while
    // the host reads 09:58:00 stores +120.
    d.state.clockOffset = *wall - hostWallSeconds();
    return kOkAnswer;
}

std::string setHeader(Device& d, const Command& c) {
    const auto n = parseInteger(c.keyValue());
    if (!n || *n < 1 || *n > kHeaderCount) return errorAnswer(200, "HEADER");
    std::vector<std::pair<size_t, HeaderLine>> lines;
    for (const pugi::xml_node& child : c.children()) {
        const std::string name = child.name();
        // Children must be named L plus one digit, L0 to L9; any other name, L10 included, gives
        // 96.
        const auto index = name.size() == 2 && name[0] == 'L' ? parseInteger(name.substr(1)) : std::nullopt;
        if (!index || *index < 0 || *index >= kHeaderLines) return errorAnswer(96, name);
        HeaderLine line;
        line.text = child.text().get();
        line.form = child.attribute("FORM").value();
        if (line.form.empty()) line.form = "000000";
        if (driver::utf8CharCount(line.text) > kMaxClicheChars) return errorAnswer(207, name);
        lines.emplace_back(static_cast<size_t>(*index), std::move(line));
    }
    // Every line is checked before any is stored, so a refused command leaves the header
    // untouched. Lines not named keep their text.
    auto& header = d.state.headers[static_cast<size_t>(*n - 1)];
    for (auto& [index, line] : lines) header[index] = std::move(line);
    return kOkAnswer;
}

// Settings and header lines go back to the factory's; the FN, the clock and
// the power flag are not settings.
std::string factoryReset(Device& d, const Command&) {
    const std::string power = d.setting("POWER", "POWER");
    // The OFD host and port come from the device's own factory values, not from the settings being
    // replaced.
    d.state.settings = factorySettings(d.factoryOfdHost, d.factoryOfdPort);
    d.state.settings["POWER"]["POWER"] = power;
    d.state.headers = emptyHeaders();
    d.paper.print({paperCentered("ТЕХНОЛОГИЧЕСКОЕ ОБНУЛЕНИЕ"), paperRow("", paperStamp(d.now()))});
    return kOkAnswer;
}

}  // namespace

const std::vector<Route>& settingsRoutes() {
    static const std::vector<Route> routes = {
        {"SET", "DATE", nullptr, setDateTime, true},
        {"SET", "HEADER", nullptr, setHeader, true},
        {"SET", "FACTORY", nullptr, factoryReset, true},
        {"SET", "OFD", nullptr, setGroup, true},
        {"SET", "OISM", nullptr, setGroup, true},
        {"SET", "OKP", nullptr, setGroup, true},
        {"SET", "LAN", nullptr, setGroup, true},
        {"SET", "PRINTER", nullptr, setGroup, true},
        {"SET", "CD", nullptr, setGroup, true},
        {"SET", "COM", nullptr, setGroup, true},
        {"SET", "TIMEZONE", nullptr, setGroup, true},
        {"SET", "CASHIER", nullptr, setGroup, true},
        {"SET", "POWER", nullptr, setGroup, true},
        {"OPTION", nullptr, nullptr, option, true},
    };
    return routes;
}

}  // namespace ts::sim
