/*
 * Builds the combo's target list from the profiles and ports, and merges network-search results
 * into such a list.
 */
#include "gui/connection/target_list.h"

#include <algorithm>
#include <set>

namespace ts::gui {

std::vector<std::string> buildTargetList(const std::vector<app::ProfileRef>& profiles,
                                         std::vector<std::string> ports) {
    std::vector<std::string> list;
    std::set<std::string> profilePorts;
    for (const auto& p : profiles) {
        list.push_back(p->DisplayString());
        // Profiles of connection type 0 claim their ComName, so that port is left out of the
        // bare-port entries below.
        if (p->ConnectionType == 0) profilePorts.insert(p->ComName);
    }
    std::sort(ports.begin(), ports.end());
    // Sorting first lets unique drop the duplicates, e.g. {COM3, COM1, COM3} becomes {COM1, COM3}.
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    for (const auto& port : ports) {
        if (!profilePorts.count(port)) list.push_back(port);
    }
    list.push_back(kSearchEntry);
    return list;
}

std::vector<std::string> withFoundTargets(std::vector<std::string> list, const std::vector<std::string>& found) {
    auto at = list.end();
    // Found entries go just before the search entry only when it is last; otherwise they are
    // appended at the end.
    if (!list.empty() && list.back() == kSearchEntry) at = list.end() - 1;
    list.insert(at, found.begin(), found.end());
    return list;
}

}  // namespace ts::gui
