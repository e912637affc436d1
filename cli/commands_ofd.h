#pragma once

#include <string>
#include <vector>

namespace ts::cli {
class Context;
// ofd send [--all] | ofd check [--format F] | ofd ping ADDRESS FN
int runOfd(Context& ctx, const std::vector<std::string>& args);
// ofd check [--format table|json]: the road to the OFD, link by link.
int runOfdCheck(Context& ctx, const std::vector<std::string>& args);
}  // namespace ts::cli
