#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace ts::cli {
class Context;
// The usage text of --help: options, then every command of the table.
void printUsage(std::ostream& out);
// help [COMMAND]: the usage text, or one command's lines of it.
int runHelp(Context& ctx, const std::vector<std::string>& args);
}  // namespace ts::cli
