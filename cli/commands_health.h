#pragma once

#include <string>
#include <vector>

namespace ts::cli {
class Context;
// health: the risks of one register or of a fleet, a few checked at a time.
int runHealth(Context& ctx, const std::vector<std::string>& args);
const char* healthSynopsis();
}  // namespace ts::cli
