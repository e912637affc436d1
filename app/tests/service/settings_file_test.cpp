// A settings file checked as the service tab checks its fields: each refusal
// names the file and the field, in Russian.
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/service/settings_file.h"
#include "settings/snapshot_json.h"
#include "testsupport/sample_settings.h"

namespace ts::app {
namespace {

using nlohmann::json;

// Builds the exported form of the shared sample settings, with the OISM address set, time zone 5
// and the options cleared. Each case below gets a fresh copy, so one case's damage never carries
// into the next.
json sample() {
    settings::SettingsSnapshot s = testsupport::sampleSettings();
    s.Oism.Addr = "10.0.0.9";
    s.Timezone = 5;
    s.Options = {};
    return settings::snapshotToJson(s);
}

// Each case damages the sample, dumps it to text and parses it as "s.json", which is why every
// expected message starts with that name. The table also fixes edge cases: 254 is an accepted time
// zone while 1 and 13 are not, an empty DNS is accepted while an empty mask is not, and an empty
// OFD address is accepted only together with port 0.
TEST(SettingsFile, RefusesWhatTheFormWouldNamingFileAndField) {
    const struct {
        const char* name;
        // Edits the parsed copy in place; the "as exported" case leaves it untouched.
        std::function<void(json&)> damage;
        std::string message;  // empty: accepted
    } cases[] = {
        {"as exported", [](json&) {}, ""},
        {"time zone not set", [](json& j) { j["Timezone"] = 254; }, ""},
        {"time zone outside the list", [](json& j) { j["Timezone"] = 13; },
         "s.json: поле «Timezone»: 13 — нет в списке часовых поясов (2–12 или 254 «Не настроено»)"},
        {"time zone one below", [](json& j) { j["Timezone"] = 1; },
         "s.json: поле «Timezone»: 1 — нет в списке часовых поясов (2–12 или 254 «Не настроено»)"},
        {"address with a part over 255", [](json& j) { j["Lan"]["Addr"] = "192.168.1.300"; },
         "s.json: поле «Lan.Addr»: «192.168.1.300» — не IP-адрес"},
        {"address of three parts", [](json& j) { j["Lan"]["Addr"] = "192.168.1"; },
         "s.json: поле «Lan.Addr»: «192.168.1» — не IP-адрес"},
        {"address as a name", [](json& j) { j["Lan"]["Addr"] = "kassa.local"; },
         "s.json: поле «Lan.Addr»: «kassa.local» — не IP-адрес"},
        {"empty mask", [](json& j) { j["Lan"]["Mask"] = ""; }, "s.json: поле «Lan.Mask»: «» — не IP-адрес"},
        {"gateway with a space", [](json& j) { j["Lan"]["Gw"] = "192.168.1.1 "; },
         "s.json: поле «Lan.Gw»: «192.168.1.1 » — не IP-адрес"},
        {"bad DNS", [](json& j) { j["Lan"]["Dns"] = "8.8.8"; }, "s.json: поле «Lan.Dns»: «8.8.8» — не IP-адрес"},
        {"empty DNS", [](json& j) { j["Lan"]["Dns"] = ""; }, ""},
        {"LAN port zero", [](json& j) { j["Lan"]["Port"] = 0; },
         "s.json: поле «Lan.Port»: 0 — порт вне диапазона 1–65535"},
        {"LAN port too high", [](json& j) { j["Lan"]["Port"] = 65536; },
         "s.json: поле «Lan.Port»: 65536 — порт вне диапазона 1–65535"},
        {"LAN port highest", [](json& j) { j["Lan"]["Port"] = 65535; }, ""},
        {"OFD port negative", [](json& j) { j["Ofd"]["Port"] = -1; },
         "s.json: поле «Ofd.Port»: -1 — порт вне диапазона 1–65535"},
        {"OFD address with a port zero", [](json& j) { j["Ofd"]["Port"] = 0; },
         "s.json: поле «Ofd.Port»: 0 — порт вне диапазона 1–65535"},
        {"OFD not set up", [](json& j) { j["Ofd"]["Addr"] = ""; j["Ofd"]["Port"] = 0; }, ""},
        {"OFD port without an address", [](json& j) { j["Ofd"]["Addr"] = ""; },
         "s.json: поле «Ofd.Addr»: «» — не адрес и не имя сервера"},
        {"OISM address with a space", [](json& j) { j["Oism"]["Addr"] = "oism .ru"; },
         "s.json: поле «Oism.Addr»: «oism .ru» — не адрес и не имя сервера"},
        {"OISM port too high", [](json& j) { j["Oism"]["Port"] = 70000; },
         "s.json: поле «Oism.Port»: 70000 — порт вне диапазона 1–65535"},
        // The form of the file is refused in Russian as well.
        {"missing group", [](json& j) { j.erase("Ofd"); }, "s.json: нет поля «Ofd»"},
        {"port as text", [](json& j) { j["Lan"]["Port"] = "8200"; },
         "s.json: поле «Lan.Port»: ожидается целое число"},
        {"misspelt field", [](json& j) { j["Lan"]["Adr"] = "10.0.0.2"; }, "s.json: неизвестное поле «Lan.Adr»"},
        {"not an object", [](json& j) { j = json::array(); }, "s.json: ожидается объект JSON"},
    };
    for (const auto& c : cases) {
        // Names the case in any failure message, because every case runs inside this one test.
        SCOPED_TRACE(c.name);
        json j = sample();
        c.damage(j);
        // The first argument is only the name put in front of each message; the content comes from
        // the dumped JSON.
        const auto read = parseSettingsFile("s.json", j.dump());
        if (c.message.empty()) {
            EXPECT_TRUE(read.ok()) << read.error().message();
        } else {
            // An ASSERT returns from the whole test, so an accepted case that should have been
            // refused stops the remaining cases from running.
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.error().message(), c.message);
        }
    }
}

}  // namespace
}  // namespace ts::app
