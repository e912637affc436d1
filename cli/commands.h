// The commands' entry points, each written in a cmd_*.cpp of its own, and the
// usage text made from the command table.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/command.h"

namespace ts::cli {

// The item families (get ITEM [ARG], set ITEM ARGS, do OPERATION [ARG]): each
// a whole row of the command table, its words the names of its items.
Command getCommand();
Command setCommand();
Command doCommand();

// raw COMMAND: one command text, the answer as the device gave it.
int runRaw(Context& ctx, const std::vector<std::string>& args);
// info: the information tab's summary of the device.
int runInfo(Context& ctx, const std::vector<std::string>& args);
// register REQUEST.json, reregister REQUEST.json CODES, close-fn.
int runRegister(Context& ctx, const std::vector<std::string>& args);
int runReregister(Context& ctx, const std::vector<std::string>& args);
int runCloseFn(Context& ctx, const std::vector<std::string>& args);
// ofd send [--all] | ofd ping ADDRESS FN
int runOfd(Context& ctx, const std::vector<std::string>& args);
// ofd check [--format table|json]: the road to the OFD, link by link.
int runOfdCheck(Context& ctx, const std::vector<std::string>& args);
// archive export FILE [--from N] [--to M] [--format jsonl|csv]: the FN's documents into a file.
int runArchive(Context& ctx, const std::vector<std::string>& args);
// rnm ORDER INN SERIAL: the registration number, no device needed.
int runRnm(Context& ctx, const std::vector<std::string>& args);
// scan: Orvek registers on the local network.
int runScan(Context& ctx, const std::vector<std::string>& args);
// settings export [FILE] | diff FILE | apply FILE [--yes]
int runSettings(Context& ctx, const std::vector<std::string>& args);
// health: the risks of one register or of a fleet, a few checked at a time.
int runHealth(Context& ctx, const std::vector<std::string>& args);
// profiles list | profiles clear
int runProfiles(Context& ctx, const std::vector<std::string>& args);
// help [COMMAND]: the usage text, or one command's lines of it.
int runHelp(Context& ctx, const std::vector<std::string>& args);

// The usage text of --help: options, then every command of the table.
void printUsage(std::ostream& out);

// A command's lines of the usage text, without the indent they are printed
// with: each row's description starts in the same column for the whole table
// (a usage too long for it has its description on the next line), and the
// notes follow, indented.
std::vector<std::string> synopsisLines(const Command& command);

}  // namespace ts::cli
