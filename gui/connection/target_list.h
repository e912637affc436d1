// The connection bar's list of targets: saved profiles newest first, the
// serial ports present that no profile already names, the search entry last.
#pragma once

#include <string>
#include <vector>

#include "app/connection/connection_profiles.h"

namespace ts::gui {

inline const std::string kSearchEntry = "Поиск в сети / Ввести IP...";

// `profiles` newest first; `ports` in any order (sorted here by bytes).
std::vector<std::string> buildTargetList(const std::vector<app::ProfileRef>& profiles,
                                         std::vector<std::string> ports);

// The list with `found` inserted, in order, just before the search entry.
std::vector<std::string> withFoundTargets(std::vector<std::string> list, const std::vector<std::string>& found);

}  // namespace ts::gui
