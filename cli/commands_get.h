#pragma once

#include <string>
#include <vector>

namespace ts::cli {
class Context;
// get ITEM [ARG]: one reading of the device, records as JSON.
int runGet(Context& ctx, const std::vector<std::string>& args);
// Its lines of the usage text, with every item.
std::string getSynopsis();
// The names of its items, in the table's order.
std::vector<std::string> getWords();
}  // namespace ts::cli
