// The command table. Each family lives in its own cmd_*.cpp and declares its
// entry points in a commands_*.h header.
#include "cli/command.h"
#include "cli/commands_raw.h"

namespace ts::cli {

const std::vector<Command>& commands() {
    static const std::vector<Command> table{
        {"raw", "raw КОМАНДА                    отправить текст команды и напечатать ответ", runRaw},
    };
    return table;
}

}  // namespace ts::cli
