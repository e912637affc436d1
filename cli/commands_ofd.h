#pragma once

#include <string>
#include <vector>

namespace ts::cli {
class Context;
// ofd send [--all] | ofd ping ADDRESS FN
int runOfd(Context& ctx, const std::vector<std::string>& args);
}  // namespace ts::cli
