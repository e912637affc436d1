// --yes, the confirmation of a command that writes what cannot be taken back
// (a fiscal document, the register's settings). It is an option wherever it
// stands after the command's name and never a value: a cashier named "--yes"
// would be written into a fiscal document. "--" ends the options, so a value
// that starts with "-" (a cashier "-Петров-") goes after it; a negative number
// ("job -5") is a value anyway. Any other word that starts with "-" is an
// unknown option.
#pragma once

#include <string>
#include <vector>

#include "common/error.h"

namespace ts::cli {

inline constexpr const char* kYesOption = "--yes";
inline constexpr const char* kEndOfOptions = "--";

struct ConfirmableArgs {
    std::vector<std::string> values;  // in the order given, without --yes and --
    bool confirmed = false;           // --yes was given
};

// The command's values and whether --yes was among its words; an unknown
// option, or "--yes" after "--", is a usage error.
Result<ConfirmableArgs> takeYes(const std::vector<std::string>& args);

}  // namespace ts::cli
