/*
 * Tests the snapshot's JSON form: a round trip restores an equal snapshot, option keys follow the
 * record field names, and damaged or non-JSON input is refused. Each refusal case starts from a
 * valid export, changes one thing, and checks that the error message contains the expected text
 * naming the field.
 */
#include <functional>

#include <gtest/gtest.h>

#include "settings/snapshot_json.h"
#include "testsupport/sample_settings.h"

namespace ts::settings {
namespace {

// Header 3 is present but empty and header 4 sits at the ten-line limit, and one line holds quotes
// that must be escaped in JSON.
SettingsSnapshot sample() {
    SettingsSnapshot s = testsupport::sampleSettings();
    s.Oism.Okp = "";
    s.Options = {0, 1, 2, 1, 0, 1, 0, 1, 0, 18};
    s.Cliches[1] = {{"ООО \"Ромашка\" & Co", "010001"}, {"ИНН 7700000000", "000000"}};
    s.Cliches[3] = {};
    for (int i = 0; i < 10; ++i) s.Cliches[4].push_back({"Строка " + std::to_string(i), "000000"});
    return s;
}

TEST(SnapshotJson, RoundTripKeepsEverySettingAndHeader) {
    const SettingsSnapshot s = sample();
    auto back = parseSnapshotJson(snapshotJsonText(s));
    ASSERT_TRUE(back.ok()) << back.error().message();
    EXPECT_EQ(back.value(), s);
    EXPECT_EQ(back.value().Cliches.count(2), 0u);  // an absent header stays absent
}

TEST(SnapshotJson, OptionsUseTheRecordFieldNames) {
    const nlohmann::json options = snapshotToJson(sample())["Options"];
    std::vector<std::string> keys;
    for (const auto& [key, value] : options.items()) keys.push_back(key);
    // The keys are upper-case B0..B9 although the members are b0..b9; a lower-case key is refused
    // in the cases below.
    EXPECT_EQ(keys, (std::vector<std::string>{"B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8", "B9"}));

    nlohmann::json j = snapshotToJson(sample());
    // Changing one key in the export and reading it back shows that B3 lands in b3.
    j["Options"]["B3"] = 7;
    auto r = parseSnapshotJson(j.dump());
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r.value().Options.b3, 7);
}

TEST(SnapshotJson, RefusesBadInputNamingTheField) {
    // The 64-bit case uses 2^63, one past the largest signed value, which JSON holds as unsigned.
    const struct {
        const char* name;
        std::function<void(nlohmann::json&)> damage;
        std::string message;
    } cases[] = {
        {"port as text", [](auto& j) { j["Lan"]["Port"] = "8200"; },
         "поле «Lan.Port»: ожидается целое число"},
        {"address as number", [](auto& j) { j["Ofd"]["Addr"] = 5; },
         "поле «Ofd.Addr»: ожидается строка"},
        {"fractional number", [](auto& j) { j["Drawer"]["Pin"] = 5.5; },
         "поле «Drawer.Pin»: ожидается целое число"},
        {"missing field", [](auto& j) { j["Lan"].erase("Mask"); }, "нет поля «Lan.Mask»"},
        {"missing group", [](auto& j) { j.erase("Printer"); }, "нет поля «Printer»"},
        {"group not an object", [](auto& j) { j["Options"] = 1; },
         "поле «Options»: ожидается объект"},
        {"time zone as text", [](auto& j) { j["Timezone"] = "3"; },
         "поле «Timezone»: ожидается целое число"},
        {"header number", [](auto& j) { j["Cliches"]["5"] = nlohmann::json::array(); },
         "поле «Cliches.5»: ключ должен быть номером заголовка от 1 до 4"},
        {"line text", [](auto& j) { j["Cliches"]["1"][1]["Text"] = nullptr; },
         "поле «Cliches.1[1].Text»: ожидается строка"},
        {"line format missing", [](auto& j) { j["Cliches"]["1"][0].erase("Format"); },
         "нет поля «Cliches.1[0].Format»"},
        {"unknown group", [](auto& j) { j["Printers"] = j["Printer"]; }, "неизвестное поле «Printers»"},
        {"misspelt field", [](auto& j) { j["Lan"]["Adr"] = "10.0.0.2"; }, "неизвестное поле «Lan.Adr»"},
        {"option in lower case", [](auto& j) { j["Options"]["b3"] = 0; }, "неизвестное поле «Options.b3»"},
        {"unknown line key", [](auto& j) { j["Cliches"]["1"][0]["Bold"] = true; },
         "неизвестное поле «Cliches.1[0].Bold»"},
        {"integer past 64 bits", [](auto& j) { j["Options"]["B3"] = uint64_t{1} << 63; },
         "поле «Options.B3»: ожидается целое число"},
        {"eleven header lines", [](auto& j) { j["Cliches"]["4"].push_back(j["Cliches"]["4"][0]); },
         "поле «Cliches.4»: ожидается не более 10 строк"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a fresh valid export, so each error comes from its own damage
        // alone.
        nlohmann::json j = snapshotToJson(sample());
        c.damage(j);
        auto r = parseSnapshotJson(j.dump());
        ASSERT_FALSE(r.ok());
        // Containment rather than equality, so a prefix added to the message still matches.
        EXPECT_NE(r.error().message().find(c.message), std::string::npos) << r.error().message();
    }
}

TEST(SnapshotJson, RefusesTextThatIsNotJson) {
    // An array is valid JSON but not an object; 1e400 fails whether it is rejected in parsing or
    // read as a non-integer Timezone.
    for (const char* text : {"", "{", "{\"Ofd\": }", "[1, 2]", "{\"Timezone\": 1e400}"}) {
        auto r = parseSnapshotJson(text);
        EXPECT_FALSE(r.ok()) << text;
    }
}

}  // namespace
}  // namespace ts::settings
