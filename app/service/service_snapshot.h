// The service form and a settings snapshot, each filled from the other. The
// tab builds both snapshots it compares from the filled form, so a value the
// form cannot show (option b3 = 2, a b9 bit above 16) never reads as a change.
#pragma once

#include <string>

#include "app/service/service_view_model.h"
#include "app/service/settings_read.h"
#include "settings/snapshot.h"

namespace ts::app {

// A new snapshot of the form. OFD and OISM addresses are split into host and
// port; b0, the printer's Width and Length and the OISM Okp are 0 or empty.
// Cliches: the headers of `current` (the lines of headers not on screen, as
// edited) with the header on screen replaced by the ten items' lines, each
// item's Format refreshed from its properties first.
settings::SettingsSnapshot viewModelToSnapshot(ServiceViewModel& model, const settings::SettingsSnapshot* current);

// "address", or "address:port" when the port is not 0 (an address with a
// ":" in brackets, so that it splits back whole).
std::string serverText(const std::string& addr, int64_t port);

// The form from one read of every setting: the device clock when it was
// read, the PC time to set, every record that was read, the base tax list,
// the time zone (0 when unread), and the ten lines of `header`, which
// becomes the header on screen. A record that was not read leaves its part of
// the form as it was.
void fillViewFromRead(ServiceViewModel& model, const DeviceSettings& read, const std::string& header,
                      settings::WallTime pcNow);

// The form from a snapshot: every setting and the ten lines of the header on
// screen. The clock texts, the base tax list and the header choice stay.
void fillViewFromSnapshot(ServiceViewModel& model, const settings::SettingsSnapshot& snapshot);

}  // namespace ts::app
