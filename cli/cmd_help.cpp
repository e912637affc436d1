// --help and help COMMAND. The command lines come from the command table, so a
// new command shows up here, in the manual's test and in the shell completion.
#include <algorithm>
#include <ostream>

#include "cli/command.h"
#include "cli/commands.h"
#include "driver/text_encoding.h"

namespace ts::cli {
namespace {

// A usage longer than this has its description on the next line, so one long
// usage does not push every description to the right.
constexpr size_t kWidestUsage = 32;
// At least this many spaces separate a usage from its description; descriptionColumn adds it to
// the widest usage, and synopsisLines requires it before it puts a usage and its description on
// one line.
constexpr size_t kColumnGap = 2;
// Notes sit four spaces in and come after every synopsis row of the command.
const std::string kNoteIndent(4, ' ');

// Where the descriptions start: after the widest usage that fits.
size_t descriptionColumn() {
    // Widths are counted in UTF-8 characters, not bytes, because usages hold Cyrillic words. A
    // usage of 33 or more characters is left out of the maximum, so usages of 20, 28 and 40
    // characters give a column of 28 + 2 = 30.
    size_t widest = 0;
    for (const auto& c : commands()) {
        for (const auto& row : c.synopsis) {
            const size_t width = driver::utf8CharCount(row.usage);
            if (width <= kWidestUsage) widest = std::max(widest, width);
        }
    }
    return widest + kColumnGap;
}

}  // namespace

std::vector<std::string> synopsisLines(const Command& command) {
    // Static: the column is computed once from every command's synopsis, so --help and help
    // COMMAND share one description column for all commands.
    static const size_t column = descriptionColumn();
    std::vector<std::string> lines;
    for (const auto& row : command.synopsis) {
        const size_t width = driver::utf8CharCount(row.usage);
        // A row fits when its usage plus the gap reaches no further than the column. With column
        // 30, a 12-character usage gets 18 spaces of padding. Usages left out of the column's
        // maximum always land in the else branch.
        if (width + kColumnGap <= column) {
            lines.push_back(row.usage + std::string(column - width, ' ') + row.description);
        } else {
            // Too wide: the usage stands alone, and its description goes on the next line,
            // indented to the column.
            lines.push_back(row.usage);
            lines.push_back(std::string(column, ' ') + row.description);
        }
    }
    for (const auto& note : command.notes) lines.push_back(kNoteIndent + note);
    return lines;
}

void printUsage(std::ostream& out) {
    // The default timeout is printed from a default-constructed Options, so the help follows
    // whatever that default is.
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
           "      --record ФАЙЛ  записать журнал обмена с устройством в ФАЙЛ (JSON lines)\n"
           "  -h, --help         показать эту справку и выйти\n"
           "      --version      показать версию и выйти\n"
           "\n"
           "Команды:\n";
    // Each command's rows are indented two spaces, in command-table order.
    for (const auto& c : commands()) {
        for (const auto& line : synopsisLines(c)) out << "  " << line << "\n";
    }
    out << "\n"
           "Коды возврата: 0 — успешно, 1 — ошибка связи или устройства, 2 — неверный вызов;\n"
           "health: 3 — внимание, 4 — тревога или нет ответа;\n"
           "register, reregister, close-fn, do open-shift, close-shift, z-report: 5 — ответ ККТ потерян,\n"
           "и неизвестно, сделан ли фискальный документ.\n"
           "Подробнее: man tallyscope-cli\n";
}

int runHelp(Context& ctx, const std::vector<std::string>& args) {
    // With no argument, the full usage goes to standard output and the call succeeds.
    if (args.empty()) {
        printUsage(ctx.out);
        return kExitOk;
    }
    // Two or more names are a usage error; help is not given for the first of them.
    if (args.size() > 1) return ctx.usage("help ожидает одну команду");
    // Names are matched exactly. The first match prints its rows, followed by a pointer to --help
    // for the options that go before the command.
    for (const auto& c : commands()) {
        if (c.name != args[0]) continue;
        ctx.out << "Команда tallyscope-cli " << c.name << ":\n";
        for (const auto& line : synopsisLines(c)) ctx.out << "  " << line << "\n";
        ctx.out << "Параметры перед командой (-t, --timeout, -v, --record): tallyscope-cli --help\n";
        return kExitOk;
    }
    // A name not in the command table is a usage error.
    return ctx.usage("неизвестная команда " + args[0]);
}

}  // namespace ts::cli
