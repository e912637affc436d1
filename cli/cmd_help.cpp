// --help and help COMMAND. The command lines come from the command table, so a
// new command shows up here, in the manual's test and in the shell completion.
#include <ostream>

#include "cli/command.h"
#include "cli/commands_help.h"

namespace ts::cli {

void printUsage(std::ostream& out) {
    out << "Использование: tallyscope-cli [ПАРАМЕТР]... КОМАНДА [АРГУМЕНТ]...\n"
           "Сервисная программа для онлайн-касс Orvek: состояние, настройки, регистрация, обмен с ОФД.\n"
           "\n"
           "Параметры:\n"
           "  -t, --target ЦЕЛЬ  устройство: COM9:115200, /dev/ttyUSB0:115200, 192.168.1.50:8200,\n"
           "                     192.168.1.50 (порт 8200), строка сохранённого профиля или SN<номер>;\n"
           "                     по умолчанию $TALLYSCOPE_TARGET\n"
           "      --timeout МС   ожидание ответа устройства, миллисекунды (по умолчанию "
        << Options{}.timeoutMs
        << ")\n"
           "  -v, --verbose      строки обмена с устройством (>> TX, << RX) в поток ошибок\n"
           "  -h, --help         показать эту справку и выйти\n"
           "      --version      показать версию и выйти\n"
           "\n"
           "Команды:\n";
    for (const auto& c : commands()) out << "  " << c.synopsis << "\n";
    out << "\n"
           "Коды возврата: 0 — успешно, 1 — ошибка связи или устройства, 2 — неверный вызов;\n"
           "health: 3 — внимание, 4 — тревога или нет ответа;\n"
           "register, reregister, close-fn, do z-report: 5 — ответ ККТ потерян, и неизвестно, сделан ли документ.\n"
           "Подробнее: man tallyscope-cli\n";
}

int runHelp(Context& ctx, const std::vector<std::string>& args) {
    if (args.empty()) {
        printUsage(ctx.out);
        return kExitOk;
    }
    if (args.size() > 1) return ctx.usage("help ожидает одну команду");
    for (const auto& c : commands()) {
        if (c.name != args[0]) continue;
        ctx.out << "Команда tallyscope-cli " << c.name << ":\n"
                << "  " << c.synopsis << "\n"
                << "Параметры перед командой (-t, --timeout, -v): tallyscope-cli --help\n";
        return kExitOk;
    }
    return ctx.usage("неизвестная команда " + args[0]);
}

}  // namespace ts::cli
