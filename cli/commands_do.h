#pragma once

#include <string>
#include <vector>

namespace ts::cli {
class Context;
// do OPERATION [ARG]: shift, report and printer operations.
int runDo(Context& ctx, const std::vector<std::string>& args);
// Its lines of the usage text, with every item.
std::string doSynopsis();
// The names of its items, in the table's order.
std::vector<std::string> doWords();
}  // namespace ts::cli
