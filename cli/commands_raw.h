/*
 * Declares runRaw, the raw command's entry point, against a forward-declared Context.
 */
#pragma once

#include <string>
#include <vector>

namespace ts::cli {
class Context;
int runRaw(Context& ctx, const std::vector<std::string>& args);
}  // namespace ts::cli
