// A settings file as `settings diff` and `settings apply` read it: the JSON
// of settings/snapshot_json.h, with its values checked as the service tab
// checks what is typed into it.
#pragma once

#include <string>

#include "common/error.h"
#include "settings/snapshot.h"

namespace ts::app {

// The values a device would take wrongly or not at all, refused naming the
// field: a time zone outside the "Пояс:" list, a LAN address, mask or
// gateway (and a DNS given) that is not an IPv4 address, a port outside
// 1–65535 (an OFD or OISM server with neither address nor port is one not
// set up, and passes), an OFD or OISM address that is neither an address
// nor a host name.
Error checkSettingsValues(const settings::SettingsSnapshot& snapshot);

// The text of the file at `path`, parsed and checked; every error begins
// with the path and is in Russian.
Result<settings::SettingsSnapshot> parseSettingsFile(const std::string& path, const std::string& text);

}  // namespace ts::app
