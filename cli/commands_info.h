#pragma once

#include <string>
#include <vector>

namespace ts::cli {
class Context;
// info: the information tab's summary of the device.
int runInfo(Context& ctx, const std::vector<std::string>& args);
}  // namespace ts::cli
