#pragma once

#include <string>
#include <vector>

namespace ts::cli {
class Context;
// profiles list | profiles clear
int runProfiles(Context& ctx, const std::vector<std::string>& args);
}  // namespace ts::cli
