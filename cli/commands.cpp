// The command table. Each family lives in its own cmd_*.cpp and declares its
// entry points in a commands_*.h header.
#include "cli/command.h"
#include "cli/commands_raw.h"
#include "cli/commands_scan.h"

namespace ts::cli {

const std::vector<Command>& commands() {
    static const std::vector<Command> table{
        {"raw", "raw КОМАНДА                    отправить текст команды и напечатать ответ", runRaw},
        {"scan", "scan                           найти ККТ Orvek в локальной сети (MAC 00-22-00, порт 8200)", runScan},
    };
    return table;
}

}  // namespace ts::cli
