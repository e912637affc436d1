#pragma once

#include <string>
#include <vector>

namespace ts::cli {
class Context;
// set ITEM ARGS: one setting written to the device.
int runSet(Context& ctx, const std::vector<std::string>& args);
// Its lines of the usage text, with every item.
std::string setSynopsis();
// The names of its items, in the table's order.
std::vector<std::string> setWords();
}  // namespace ts::cli
