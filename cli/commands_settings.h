#pragma once

#include <string>
#include <vector>

namespace ts::cli {
class Context;
// settings export [FILE] | diff FILE | apply FILE [--yes]
int runSettings(Context& ctx, const std::vector<std::string>& args);
std::string settingsSynopsis();
}  // namespace ts::cli
