// The before and after texts of a settings change, in the words of the
// service tab: the items its combo boxes show, its check boxes as on or off,
// a header line as its text and its format spelled out.
#pragma once

#include <string>

#include "settings/change.h"

namespace ts::app {

struct ChangeTexts {
    std::string before;
    std::string after;
    bool operator==(const ChangeTexts&) const = default;
};

// By the change's ID: "Timezone" 5 → "UTC+5 (Екб)", "Opt_Rounding" 2 →
// "0.50", "Opt_Cut" 1 → "включено", a network record with address, mask,
// gateway and port (and DNS, which no control shows, when it differs), a
// header line "«ООО Ромашка» (центр, шрифт A, масштаб 1×1)". A code
// outside its list reads "N (нет в списке)"; an ID without a formatter
// shows its values in plain codes (settings::displayText).
ChangeTexts changeTexts(const settings::Change& change);

}  // namespace ts::app
