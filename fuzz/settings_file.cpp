// A settings file as `settings diff/apply` and the settings tab read it, and
// the same text given to `set` as one settings record or the lines of a
// header, and to `register` as a registration request.
#include "cli/arguments.h"
#include "fuzz/fuzz_check.h"
#include "settings/compare.h"
#include "settings/snapshot_json.h"

namespace {

using namespace ts::settings;
using ts::fuzz::check;

// A record taken from JSON writes as JSON that reads back as the same record.
template <class Record>
void readAsRecord(const nlohmann::json& input) {
    ts::Result<Record> record = ts::cli::recordArgument<Record>("record", input);
    if (!record.ok()) return;
    const nlohmann::json written = record.value();
    ts::Result<Record> again = ts::cli::recordArgument<Record>("record", written);
    check(again.ok(), "a record written as JSON does not read: " + again.error().message());
    check(nlohmann::json(again.value()) == written, "a record written as JSON reads as another: " + written.dump());
}

template <class... Records>
void readAsRecords(const nlohmann::json& input) {
    (readAsRecord<Records>(input), ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = ts::fuzz::inputText(data, size);

    ts::Result<SettingsSnapshot> snapshot = parseSnapshotJson(text);
    if (snapshot.ok()) {
        // What the program writes it reads back, and writes the same again.
        const std::string written = snapshotJsonText(snapshot.value());
        ts::Result<SettingsSnapshot> again = parseSnapshotJson(written);
        check(again.ok(), "a written settings file does not read: " + again.error().message());
        check(snapshotJsonText(again.value()) == written, "a written settings file reads as another");
        const auto read = std::make_shared<const SettingsSnapshot>(snapshot.value());
        check(Compare(read, read).empty(), "a snapshot differs from itself");
        (void)Compare(std::make_shared<const SettingsSnapshot>(), read);
    }

    ts::Result<nlohmann::json> json = ts::cli::parseJson("record", text);
    if (json.ok()) {
        using namespace ts::driver;
        readAsRecords<PrinterSettings, DrawerSettings, LanSettings, OfdSettings, ServerSettings,
                      RegistrationRequest, ClicheLineData>(json.value());
        // set header N takes a list of lines.
        if (json.value().is_array()) {
            for (const nlohmann::json& line : json.value()) readAsRecord<ClicheLineData>(line);
        }
    }
    return 0;
}
