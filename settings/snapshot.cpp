/*
 * Reports whether a snapshot equals the default one, and looks up one header's lines with an empty
 * fallback.
 */
#include "settings/snapshot.h"

namespace ts::settings {

bool SettingsSnapshot::IsZero() const { return *this == SettingsSnapshot{}; }

const std::vector<driver::ClicheLineData>& SettingsSnapshot::headerLines(int header) const {
    // Static so the returned reference outlives the call.
    static const std::vector<driver::ClicheLineData> none;
    const auto it = Cliches.find(header);
    return it == Cliches.end() ? none : it->second;
}

}  // namespace ts::settings
