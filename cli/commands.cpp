// The command table. Each family lives in its own cmd_*.cpp and declares its
// entry points in a commands_*.h header.
#include "cli/command.h"
#include "cli/commands_raw.h"
#include "cli/commands_scan.h"
#include "cli/commands_ofd.h"
#include "cli/commands_info.h"
#include "cli/commands_get.h"
#include "cli/commands_set.h"
#include "cli/commands_do.h"
#include "cli/commands_help.h"
#include "cli/commands_register.h"
#include "cli/commands_rnm.h"
#include "cli/commands_settings.h"
#include "cli/commands_profiles.h"
#include "cli/commands_health.h"

namespace ts::cli {

const std::vector<Command>& commands() {
    static const std::vector<Command> table{
        {"raw", "raw КОМАНДА                    отправить текст команды и напечатать ответ", runRaw},
        {"info", "info                           сводка об устройстве, как на вкладке «Информация»", runInfo},
        {"get", getSynopsis(), runGet, getWords()},
        {"set", setSynopsis(), runSet, setWords()},
        {"do", doSynopsis(), runDo, doWords()},
        {"register", "register ЗАПРОС.json [--yes]   регистрация ККТ; печатает ФД, ФП и отчет (без --yes только показать)", runRegister},
        {"reregister", "reregister ЗАПРОС.json КОДЫ [--yes]  перерегистрация с причинами (КОДЫ: 1,4); печатает ФД, ФП и отчет", runReregister},
        {"close-fn", "close-fn [--yes]               закрыть фискальный архив; печатает ФД, ФП и отчет (без --yes только показать)", runCloseFn},
        {"ofd", "ofd send [--all] | ofd ping АДРЕС:ПОРТ ФН  отправить неотправленные документы в ОФД; проверить ОФД\n"
                "    ofd check [--format table|json]  где рвётся путь документов в ОФД и что делать;\n"
                "    код выхода 0 норма, 3 внимание, 4 сбой",
         runOfd, {"send", "check", "ping"}},
        {"rnm", "rnm НОМЕР ИНН ЗАВОДСКОЙ_НОМЕР  вычислить РНМ (без устройства)", runRnm},
        {"scan", "scan                           найти ККТ Orvek в локальной сети (MAC 00-22-00, порт 8200)", runScan},
        {"settings", settingsSynopsis(), runSettings, {"export", "diff", "apply"}},
        {"health", healthSynopsis(), runHealth},
        {"profiles", "profiles list | profiles clear сохранённые профили подключения (новые первыми); очистить их", runProfiles, {"list", "clear"}},
        {"help", "help [КОМАНДА]                 справка по одной команде", runHelp},
    };
    return table;
}

}  // namespace ts::cli
