// The command table. Each command lives in its own cmd_*.cpp and declares its
// entry point in commands.h.
#include "cli/commands.h"

#include "cli/fiscal_run.h"
#include "cli/yes_option.h"

namespace ts::cli {

// The table is built once, as a function-local static, on the first call and returned by
// reference. Every caller (the usage text, help and the completion generator) therefore walks the
// same rows in the same order, and the reference stays valid until the program exits.
const std::vector<Command>& commands() {
    // Each braced row fills Command's fields in declaration order: name, synopsis rows, run,
    // words, notes and options. Fields left off stay empty, so "rnm" gives completion no words.
    // "register" passes {} for words, fiscalExitNotes() for notes and {kYesOption} so that
    // completion offers --yes after it. The get, set and do rows come whole from their builder
    // functions. A new command needs a row here, placed where help should list it.
    static const std::vector<Command> table{
        {"raw", {{"raw КОМАНДА", "отправить текст команды и напечатать ответ"}}, runRaw},
        {"info", {{"info", "сводка об устройстве, как на вкладке «Информация»"}}, runInfo},
        getCommand(),
        setCommand(),
        doCommand(),
        {"register",
         {{"register ЗАПРОС.json [--yes]", "регистрация ККТ; печатает ФД, ФП и отчет"}},
         runRegister,
         {},
         fiscalExitNotes(),
         {kYesOption}},
        {"reregister",
         {{"reregister ЗАПРОС.json КОДЫ [--yes]", "перерегистрация с причинами (КОДЫ: 1,4); печатает ФД, ФП и отчет"}},
         runReregister,
         {},
         fiscalExitNotes(),
         {kYesOption}},
        {"close-fn",
         {{"close-fn [--yes]", "закрыть фискальный архив; печатает ФД, ФП и отчет"}},
         runCloseFn,
         {},
         fiscalExitNotes(),
         {kYesOption}},
        {"ofd",
         {{"ofd send [--all]", "отправить неотправленные документы в ОФД"},
          {"ofd check [--format table|json]", "где рвётся путь документов в ОФД и что делать"},
          {"ofd ping АДРЕС:ПОРТ ФН", "проверить ОФД"}},
         runOfd,
         {"send", "check", "ping"},
         {"ofd check: код выхода 0 норма, 3 внимание, 4 сбой"}},
        {"archive",
         {{"archive export ФАЙЛ [--from N] [--to M] [--format jsonl|csv]",
           "документы ФН в файл (JSON lines или CSV); повтор продолжает с места остановки"}},
         runArchive,
         {"export"},
         {"без --format формат по имени ФАЙЛА (*.csv — CSV); ход выгрузки — в stderr, Ctrl+C — остановка;",
          "код выхода 1, если есть непрочитанные документы или связь прервалась, 130 после Ctrl+C"}},
        {"rnm", {{"rnm НОМЕР ИНН ЗАВОДСКОЙ_НОМЕР", "вычислить РНМ (без устройства)"}}, runRnm},
        {"scan", {{"scan", "найти ККТ Orvek в локальной сети (MAC 00-22-00, порт 8200)"}}, runScan},
        {"settings",
         {{"settings export [ФАЙЛ]", "все сервисные настройки в JSON (без ФАЙЛА — на экран)"},
          {"settings diff ФАЙЛ", "изменения от настроек устройства к ФАЙЛУ: ID: Описание: было -> стало"},
          {"settings apply ФАЙЛ [--yes]", "записать эти изменения (без --yes только показать)"}},
         runSettings,
         {"export", "diff", "apply"},
         {},
         {kYesOption}},
        {"health",
         {{"health [-t ЦЕЛЬ]... [-T ФАЙЛ]", "состояние ККТ: неотправленные ФД, срок и флаги ФН, смена, часы, питание"}},
         runHealth,
         {},
         {"--jobs N (16) проверяются сразу, --format table|csv|json; ФАЙЛ — цель на строку, # — комментарий;",
          "код выхода 0 норма, 3 внимание, 4 тревога или нет ответа"}},
        {"support-bundle",
         {{"support-bundle ФАЙЛ", "один архив для поддержки: сводка, настройки, ФН, ОФД, проверка, журнал обмена"}},
         runSupportBundle},
        {"profiles",
         {{"profiles list", "сохранённые профили подключения (новые первыми)"}, {"profiles clear", "очистить их"}},
         runProfiles,
         {"list", "clear"}},
        {"help", {{"help [КОМАНДА]", "справка по одной команде"}}, runHelp},
    };
    // Returned by reference rather than copied, so printing the usage or generating completion
    // copies none of the rows' strings or functions, and callers get a const view they cannot
    // change.
    return table;
}

}  // namespace ts::cli
