#pragma once

#include <string>
#include <vector>

namespace ts::cli {
class Context;
// rnm ORDER INN SERIAL: the registration number, no device needed.
int runRnm(Context& ctx, const std::vector<std::string>& args);
}  // namespace ts::cli
