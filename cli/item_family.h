// A family of items ("get", "set", "do") as one command: finding the item
// the user named, the usage errors, running its step on the connected device
// and printing what it returns, and the family's lines of the usage text.
#pragma once

#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/item_table.h"

namespace ts::cli {

struct ItemFamily {
    std::string name;                // "get"
    std::string args;                // what follows the name in the usage text: "ЭЛЕМЕНТ [N]"
    std::string description;         // "прочитать с устройства (записи — JSON)"
    const std::vector<Item>& items;  // a table that lives as long as the program
    // Takes --yes anywhere after its name and "--" before values that start
    // with "-" (cli/yes_option.h); items that make no fiscal document ignore it.
    bool takesYes = false;
    std::vector<std::string> notes = {};  // printed under its items
};

// The family's row of the command table: "NAME ARGS  description" and the
// items with their arguments under it; `FAMILY ITEM [ARGS]` checks the item's
// arguments, connects, runs it and prints its text; the item names are the
// words that may follow it.
Command familyCommand(const ItemFamily& family);

}  // namespace ts::cli
