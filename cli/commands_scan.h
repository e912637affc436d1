/*
 * Declares runScan, the scan command's entry point, against a forward-declared Context.
 */
#pragma once

#include <string>
#include <vector>

namespace ts::cli {
class Context;
int runScan(Context& ctx, const std::vector<std::string>& args);
}  // namespace ts::cli
