#pragma once

#include <string>
#include <vector>

namespace ts::cli {
class Context;
// register REQUEST.json, reregister REQUEST.json CODES, close-fn.
int runRegister(Context& ctx, const std::vector<std::string>& args);
int runReregister(Context& ctx, const std::vector<std::string>& args);
int runCloseFn(Context& ctx, const std::vector<std::string>& args);
}  // namespace ts::cli
