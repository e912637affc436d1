// A settings snapshot as JSON: the groups Ofd, Oism, Lan, Printer, Drawer and
// Options with the record field names as keys, Timezone, and Cliches mapping
// "1".."4" to lists of {"Text", "Format"}.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "common/error.h"
#include "settings/snapshot.h"

namespace ts::settings {

nlohmann::json snapshotToJson(const SettingsSnapshot& snapshot);
// Indented by two spaces, with a final newline.
std::string snapshotJsonText(const SettingsSnapshot& snapshot);

// Every group and every field of a group must be present with the right kind
// (a file missing a field would otherwise write a zero to the device); the
// error, in Russian, names the field ("поле «Lan.Port»: ожидается целое
// число", "нет поля «Ofd»"). Headers may be left out; a header holds at most
// ten lines. A key the form does not have is refused by name ("неизвестное
// поле «Lan.Adr»"). The values themselves are checked against the form in
// app/ (checkSettingsValues).
Result<SettingsSnapshot> snapshotFromJson(const nlohmann::json& j);
Result<SettingsSnapshot> parseSnapshotJson(const std::string& text);

}  // namespace ts::settings
