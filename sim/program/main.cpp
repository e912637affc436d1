// tallyscope-sim: a simulated Orvek register on TCP and a pseudo-terminal,
// with a simulated OFD in the same process.
#include <chrono>
#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "common/text.h"
#include "common/version.h"
#include "sim/fault_spec.h"
#include "sim/link_faults.h"
#include "sim/ofd_server.h"
#include "sim/pty_server.h"
#include "sim/register.h"
#include "sim/register_fleet.h"
#include "sim/replay/replay_service.h"

namespace {

// Written only by the signal handlers and polled by the loops every 100 ms; a volatile
// sig_atomic_t is the type a handler may safely write.
volatile std::sig_atomic_t stopRequested = 0;
// Set by SIGUSR1 and cleared by the main loop before the registers lose power, so each signal cuts
// power once.
volatile std::sig_atomic_t powerLossRequested = 0;
void onStop(int) { stopRequested = 1; }
[[maybe_unused]] void onPowerLoss(int) { powerLossRequested = 1; }  // SIGUSR1 only, not on Windows

// The fault kinds in the help come from faultKindsUsage, so the list follows the parser in
// fault_spec.
void usage(std::ostream& out) {
    out << "Использование: tallyscope-sim [ПАРАМЕТР]...\n"
           "Имитатор ККТ Orvek (TCP и псевдотерминал) со встроенным имитатором ОФД.\n"
           "\n"
           "Параметры:\n"
           "  --listen HOST:PORT          адрес TCP (по умолчанию 127.0.0.1:8200)\n"
           "  --count N                   N регистраторов на портах PORT, PORT+1, ... (при PORT 0 —\n"
           "                              на свободных портах подряд), у каждого свой заводской номер и ФН\n"
           "  --no-tcp                    не слушать TCP\n"
           "  --pty                       создать псевдотерминал и напечатать его путь\n"
           "  --framed-answers            отвечать по псевдотерминалу в кадре (STX, длина, ...)\n"
           "  --ofd HOST:PORT             адрес встроенного ОФД (по умолчанию 127.0.0.1:7777)\n"
           "  --no-ofd                    не запускать встроенный ОФД\n"
           "  --state FILE                хранить состояние ККТ в файле JSON\n"
           "                              (при --count больше 1 — папка, файл на каждый регистратор)\n"
           "  --paper FILE                печатать чековую ленту в текстовый файл\n"
           "  --unsent N                  добавить N неотправленных документов при запуске\n"
           "  --archive N                 новый ФН с архивом из N документов работающей ККТ (регистрация,\n"
           "                              смены, чеки прихода и возврата, коррекции); одинаковый при одном N\n"
           "  --damaged-doc N             блоки архива документа N читаются с испорченными данными\n"
           "  --fail PREFIX:NO            отвечать ошибкой NO на команды, начинающиеся с PREFIX\n"
           "  --delay MS                  задерживать каждый ответ на MS миллисекунд\n"
           "  --fault ВИД[:ЗНАЧЕНИЕ][*N][@ПРЕФИКС]\n"
           "                              сбой для команд, начинающихся с ПРЕФИКС (без него — для\n"
           "                              любой), N раз (без *N — каждый раз); повторяемый. ВИД:\n"
        << ts::sim::faultKindsUsage()
        << "                              например: --fault \"lose@<Do SHIFT='OPEN'\"\n"
           "  --power-loss-after SECONDS  сбросить флаг питания через SECONDS секунд (также SIGUSR1)\n"
           "  --reboot-downtime MS        после команды перезагрузки не отвечать MS миллисекунд\n"
           "                              (по умолчанию 3000)\n"
           "  --registered                зарегистрировать ККТ при запуске (если ещё не)\n"
           "Путь документов в ОФД (для tallyscope-cli ofd check):\n"
           "  --builtin-client            режим клиента ОФД «Встроенный (LAN)»: ККТ отправляет сама\n"
           "  --ofd-down                  адрес ОФД в ККТ указывает на закрытый порт\n"
           "  --ofd-error                 ОФД отвечает на пинг и документы ошибкой (неверная CRC)\n"
           "  --ofd-silent                ОФД принимает соединение и молчит\n"
           "  --lan-gateway-outside       шлюз в настройках сети ККТ вне её подсети\n"
           "  --inn INN                   ИНН пользователя для --registered (по умолчанию 7712345678)\n"
           "  --serial NUMBER             заводской номер ККТ (по умолчанию 0493001234;\n"
           "                              при --count больше 1 — первого, у следующих на 1, 2, ... больше)\n"
           "Для проверки состояния; @СПИСОК (1,3-5) — только эти регистраторы, без него — все:\n"
           "  --unsent-age DAYS[@СПИСОК]  первый неотправленный документ сделан DAYS дней назад\n"
           "  --fn-days-left DAYS[@СПИСОК] срок действия ФН кончается через DAYS дней\n"
           "  --fn-flags HEX[@СПИСОК]     флаги предупреждения ФН (1 срочная замена, 2 ресурс,\n"
           "                              4 память 90 %, 8 время ответа ОФД)\n"
           "  --clock-skew SECONDS[@СПИСОК] часы ККТ впереди (меньше 0 — позади) компьютера\n"
           "  --shift-age HOURS[@СПИСОК]  смена открыта HOURS часов назад (открывается, если закрыта)\n"
           "Воспроизведение записанного обмена (tallyscope-cli --record FILE) вместо имитатора:\n"
           "  --replay FILE               отвечать на команды ответами из журнала обмена FILE\n"
           "                              (по TCP или через --pty, как он записан; ОФД не запускается)\n"
           "  --replay-mode РЕЖИМ         strict (по умолчанию): команды в записанном порядке,\n"
           "                              другая получает ответ-ошибку; lenient: ответ на такую же\n"
           "                              команду, где бы она ни была в журнале\n"
           "  --replay-timing             выдерживать записанные паузы перед частями ответов\n"
           "  -h, --help                  показать эту справку и выйти\n"
           "      --version               показать версию и выйти\n"
           "\n"
           "Подробнее: man tallyscope-sim\n";
}

// A listening address; port 0 takes any free port.
bool splitListenAddress(const std::string& text, std::string& host, int& port) {
    // Host and port are written only when both parts pass, so a rejected address leaves the
    // defaults untouched; port 0 is allowed.
    const auto split = ts::splitHostPort(text);
    if (!split || split->host.empty()) return false;
    const auto number = ts::portValue(split->port, ts::PortZero::Allowed);
    if (!number) return false;
    host = split->host;
    port = *number;
    return true;
}

// Reads a signed decimal and rejects negatives, so "-5" fails while "0" passes; callers add their
// own upper bounds.
std::optional<long> parseCount(const std::string& text) {
    const auto v = ts::decimalValue<long>(text, ts::kSigned);
    if (v && *v >= 0) return v;
    return std::nullopt;
}

// One --fail option: commands whose text begins with prefix get error errorNo on every register,
// through failCommands.
struct Failure {
    std::string prefix;
    int errorNo;
};

// One of the options that age a register, and the registers it applies to.
struct AgingOption {
    const char* name;
    bool hex;            // the value is a hexadecimal bit set
    int64_t lowest, highest;
    // Called for each covered register with the value parseAging has already range-checked.
    void (*apply)(ts::sim::SimRegister& reg, int64_t value);
};

// lowest and highest bound what parseAging accepts; only --fn-days-left and --clock-skew allow
// negatives, and only --fn-flags is read as hexadecimal.
const AgingOption kAgingOptions[] = {
    {"--unsent-age", false, 0, 36500, [](ts::sim::SimRegister& r, int64_t v) { r.ageOldestUnsent(static_cast<int>(v)); }},
    {"--fn-days-left", false, -36500, 36500, [](ts::sim::SimRegister& r, int64_t v) { r.setFnDaysLeft(static_cast<int>(v)); }},
    {"--fn-flags", true, 0, 0xFF, [](ts::sim::SimRegister& r, int64_t v) { r.setFnFlags(static_cast<unsigned>(v)); }},
    {"--clock-skew", false, -3155760000, 3155760000, [](ts::sim::SimRegister& r, int64_t v) { r.skewClock(v); }},
    {"--shift-age", false, 0, 87600, [](ts::sim::SimRegister& r, int64_t v) { r.ageOpenShift(static_cast<int>(v)); }},
};

struct Aging {
    const AgingOption* option;
    int64_t value;
    std::vector<std::pair<long, long>> registers;  // numbered from 1; empty: every one
    // Ranges are inclusive: "1,3-5" gives {1,1} and {3,5}, covering registers 1, 3, 4 and 5 but
    // not 2.
    bool covers(long number) const {
        if (registers.empty()) return true;
        for (const auto& [from, to] : registers) {
            if (number >= from && number <= to) return true;
        }
        return false;
    }
};

// Linear scan of the table; nullptr tells parseOptions the argument is not an aging option, so
// matching goes on to --fault and --fail.
const AgingOption* agingOption(const std::string& name) {
    for (const AgingOption& o : kAgingOptions) {
        if (name == o.name) return &o;
    }
    return nullptr;
}

// "1,3-5" → {1,1}, {3,5}; nothing on anything else.
std::optional<std::vector<std::pair<long, long>>> parseRegisterList(const std::string& text) {
    std::vector<std::pair<long, long>> ranges;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // Each pass takes the text up to the next comma, or the rest of the string when there is
        // none.
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t dash = item.find('-');
        const auto from = ts::decimalValue<long>(item.substr(0, dash));
        // An item with no dash is a single register: "4" gives {4,4}.
        const auto to = dash == std::string::npos ? from : ts::decimalValue<long>(item.substr(dash + 1));
        // Numbering starts at 1 and a range may not run backwards: "5-3" or "0" rejects the whole
        // list.
        if (!from || !to || *from < 1 || *to < *from) return std::nullopt;
        ranges.emplace_back(*from, *to);
        if (comma == std::string::npos) return ranges;
        start = comma + 1;
    }
}

// "DAYS@LIST": the value read by the option's rule, the list optional.
std::optional<Aging> parseAging(const AgingOption& option, const std::string& text) {
    // Without '@' the find gives npos and substr keeps the whole text as the value; the list then
    // stays empty, which covers every register.
    const size_t at = text.find('@');
    const std::string valueText = text.substr(0, at);
    std::optional<int64_t> value;
    if (option.hex) {
        // Only --fn-flags comes here; its value is parsed as hexadecimal with no minus sign.
        value = ts::hexValue<int64_t>(valueText, ts::NumberForm{.minus = false, .hexPrefix = true});
    } else {
        value = ts::decimalValue<int64_t>(valueText, ts::kSigned);
    }
    // Out-of-range values fail just like unreadable ones: "--shift-age 87601" exceeds its highest
    // of 87600.
    if (!value || *value < option.lowest || *value > option.highest) return std::nullopt;
    Aging aging{&option, *value, {}};
    if (at != std::string::npos) {
        auto list = parseRegisterList(text.substr(at + 1));
        // A malformed list after '@' fails the whole option instead of falling back to every
        // register.
        if (!list) return std::nullopt;
        aging.registers = std::move(*list);
    }
    return aging;
}

// Every field holds the value main uses when its option is absent; parseOptions overwrites only
// what the command line names.
struct Options {
    std::string host = "127.0.0.1";
    int port = 8200;
    bool tcp = true, pty = false, framed = false;
    std::string ofdHost = "127.0.0.1";
    int ofdPort = 7777;
    bool ofd = true;
    std::string statePath, paperPath;
    long unsent = 0;
    // Empty unless --archive is given, then the document count passed to generateArchive.
    std::optional<long> archive;
    std::vector<long> damagedDocs;
    long count = 1;
    bool registered = false;
    bool builtInClient = false, ofdDown = false, ofdError = false, ofdSilent = false, lanGatewayOutside = false;
    std::string inn = ts::sim::kFiscalizedInn;
    std::string serial;
    std::vector<Aging> aging;
    std::vector<Failure> failures;
    std::vector<ts::sim::FaultSpec> faults;
    long delayMs = 0;
    long rebootDowntimeMs = 3000;
    std::optional<long> powerLossAfter;
    // Replay overrides its own host only when --listen was given, so the explicit option must be
    // told apart from the default.
    bool listenGiven = false;
    std::string replayPath;
    ts::sim::ReplayMode replayMode = ts::sim::ReplayMode::Strict;
    bool replayTiming = false;
    // A Strict mode alone can't show whether --replay-mode was given, so this flag is kept for the
    // check that it needs --replay.
    bool replayModeGiven = false;
};

// Returns the exit code when the program should end at once.
std::optional<int> parseOptions(const std::vector<std::string>& args, Options& o) {
    // Each parse error prints its reason and the usage to stderr and ends the program with exit
    // code 2.
    auto bad = [](const std::string& what) {
        std::cerr << what << "\n";
        usage(std::cerr);
        return std::optional<int>(2);
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Options without a value are matched above the !hasValue branch, so only a valued option
        // or an unknown word in last place reaches it.
        const bool hasValue = i + 1 < args.size();
        if (a == "--no-tcp") {
            o.tcp = false;
        } else if (a == "--pty") {
            o.pty = true;
        } else if (a == "--framed-answers") {
            o.framed = true;
        } else if (a == "--no-ofd") {
            o.ofd = false;
        } else if (a == "--registered") {
            o.registered = true;
        } else if (a == "--builtin-client") {
            o.builtInClient = true;
        } else if (a == "--ofd-down") {
            o.ofdDown = true;
        } else if (a == "--ofd-error") {
            o.ofdError = true;
        } else if (a == "--ofd-silent") {
            o.ofdSilent = true;
        } else if (a == "--lan-gateway-outside") {
            o.lanGatewayOutside = true;
        } else if (a == "--replay-timing") {
            o.replayTiming = true;
        } else if (a == "-h" || a == "--help") {
            usage(std::cout);
            return 0;
        } else if (a == "--version") {
            std::cout << ts::versionLine("tallyscope-sim");
            return 0;
        } else if (!hasValue) {
            return bad("неизвестный параметр или нет значения: " + a);
        } else if (a == "--listen") {
            // args[++i] consumes the value, so args[i] in the message is the value, not the option
            // name.
            if (!splitListenAddress(args[++i], o.host, o.port)) return bad("неверный адрес: " + args[i]);
            o.listenGiven = true;
        } else if (a == "--replay") {
            o.replayPath = args[++i];
        } else if (a == "--replay-mode") {
            const std::string& mode = args[++i];
            if (mode != "strict" && mode != "lenient") {
                return bad("--replay-mode: ожидается strict или lenient, получено \"" + mode + "\"");
            }
            o.replayMode = mode == "strict" ? ts::sim::ReplayMode::Strict : ts::sim::ReplayMode::Lenient;
            o.replayModeGiven = true;
        } else if (a == "--ofd") {
            if (!splitListenAddress(args[++i], o.ofdHost, o.ofdPort)) return bad("неверный адрес ОФД: " + args[i]);
        } else if (a == "--inn" || a == "--serial") {
            const std::string& value = args[++i];
            // Only ASCII digits, from one to twenty of them; an empty value is rejected.
            if (value.empty() || value.size() > 20 || value.find_first_not_of("0123456789") != std::string::npos) {
                return bad(a + ": ожидаются цифры (не больше 20), получено \"" + value + "\"");
            }
            (a == "--inn" ? o.inn : o.serial) = value;
        } else if (a == "--state") {
            o.statePath = args[++i];
        } else if (a == "--paper") {
            o.paperPath = args[++i];
        } else if (a == "--unsent" || a == "--delay" || a == "--power-loss-after" || a == "--reboot-downtime") {
            // The four options share the non-negative parse; each writes only its own field.
            const auto n = parseCount(args[++i]);
            if (!n) return bad(a + ": ожидается неотрицательное целое число, получено \"" + args[i] + "\"");
            if (a == "--unsent") o.unsent = *n;
            if (a == "--delay") o.delayMs = *n;
            if (a == "--power-loss-after") o.powerLossAfter = *n;
            if (a == "--reboot-downtime") o.rebootDowntimeMs = *n;
        } else if (a == "--archive" || a == "--damaged-doc") {
            const auto n = parseCount(args[++i]);
            // A repeated --damaged-doc adds each number to the list, while a repeated --archive
            // keeps the last.
            if (!n || *n < 1 || *n > 1000000) return bad(a + ": ожидается число от 1 до 1000000, получено \"" + args[i] + "\"");
            if (a == "--archive") o.archive = *n;
            if (a == "--damaged-doc") o.damagedDocs.push_back(*n);
        } else if (a == "--count") {
            const auto n = parseCount(args[++i]);
            if (!n || *n < 1 || *n > 10000) return bad("--count: ожидается число от 1 до 10000, получено \"" + args[i] + "\"");
            o.count = *n;
        } else if (const AgingOption* option = agingOption(a)) {
            auto aging = parseAging(*option, args[++i]);
            if (!aging) return bad(a + ": неверное значение \"" + args[i] + "\"");
            o.aging.push_back(std::move(*aging));
        } else if (a == "--fault") {
            auto fault = ts::sim::parseFaultSpec(args[++i]);
            if (!fault.ok()) return bad(fault.error().message());
            o.faults.push_back(fault.value());
        } else if (a == "--fail") {
            const std::string& failure = args[++i];
            const auto colon = failure.rfind(':');
            // rfind takes the last colon, so the prefix may itself contain colons: "<A:B:7" gives
            // prefix "<A:B" and error 7. A missing colon or an empty prefix is rejected.
            const auto no = colon == std::string::npos ? std::nullopt : parseCount(failure.substr(colon + 1));
            if (!no || colon == 0) return bad("--fail: ожидается ПРЕФИКС:КОД, получено \"" + failure + "\"");
            o.failures.push_back({failure.substr(0, colon), static_cast<int>(*no)});
        } else {
            return bad("неизвестный параметр: " + a);
        }
    }
    // Checks that combine options run after the loop, so they hold whatever order the options came
    // in.
    if (o.count > 1 && (o.pty || !o.paperPath.empty())) return bad("--pty и --paper — только для одного регистратора");
    if (o.replayPath.empty() && (o.replayModeGiven || o.replayTiming)) {
        return bad("--replay-mode и --replay-timing — только вместе с --replay FILE");
    }
    // A trace is served over one link: no --count, and not both --pty and an explicit --listen.
    if (!o.replayPath.empty() && (o.count > 1 || (o.pty && o.listenGiven))) {
        return bad("--replay: один журнал воспроизводится по одной связи: --listen или --pty, без --count");
    }
    // With port 8200 and --count 3 the fleet needs 8200 through 8202; port 0 skips the check.
    if (o.tcp && o.port != 0 && o.port + o.count - 1 > 65535) return bad("--count: порты выходят за 65535");
    // A list naming a register above --count is an error, e.g. "@3" with --count 2, rather than
    // ignored.
    for (const Aging& aging : o.aging) {
        for (const auto& range : aging.registers) {
            if (range.second > o.count) return bad(std::string(aging.option->name) + ": нет регистратора " + std::to_string(range.second));
        }
    }
    return std::nullopt;
}

// A port on `host` nobody listens on: taken to learn a free one, then let go.
int closedPort(const std::string& host) {
    ts::sim::SimOfdServer probe(host, 0);
    // If the probe can't start, port 1 is returned in place of a free port.
    if (probe.start()) return 1;
    const int port = probe.port();
    // Stopping releases the port, so the register is given an address where nothing listens.
    probe.stop();
    return port;
}

// The register's road to the OFD as the options break it; the check must
// name each break.
void breakRoad(ts::sim::SimRegister& reg, const Options& o) {
    // A copy taken before any SET runs, so the values sent back are the ones the register already
    // had.
    const ts::sim::SettingsValues settings = reg.state().settings;
    // The OFD address goes back unchanged, so only the client mode changes.
    if (o.builtInClient) {
        (void)reg.handle("<SET OFD='" + settings.at("OFD").at("OFD") + "' CLIENT='0'/>");  // a value the group takes
    }
    // The register's own LAN address is kept and only the mask and gateway change.
    if (o.lanGatewayOutside) {
        (void)reg.handle("<SET LAN='" + settings.at("LAN").at("LAN") + "' MASK='255.255.255.0' GW='10.0.0.1'/>");
    }
}

// A thousand registers listen on a thousand sockets, and their clients add
// as many: the soft limit of open files goes up to the hard one. Windows
// sets no such limit on sockets.
void allowManyFiles() {
#ifndef _WIN32
    rlimit limit{};
    // Nothing to do when the limits can't be read or the soft limit already equals the hard one.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    (void)::setrlimit(RLIMIT_NOFILE, &limit);  // the default limit still serves a few hundred
#endif
}

// Ctrl+C and termination stop the simulator; SIGUSR1, where the system has
// it, cuts the power of every register.
void watchSignals() {
    // The handlers only set flags; all real work happens in the polling loops.
    std::signal(SIGINT, onStop);
    std::signal(SIGTERM, onStop);
#ifdef SIGUSR1
    std::signal(SIGUSR1, onPowerLoss);
#endif
}

void waitForStop() {
    while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// The recorded trace in place of the register; no OFD, nothing else simulated.
int replay(const Options& o) {
    // Only the replay settings are filled in; register, fleet and OFD options play no part here.
    ts::sim::ReplaySettings settings;
    settings.path = o.replayPath;
    settings.mode = o.replayMode;
    settings.timing = o.replayTiming;
    // The host is overridden only on --listen, while the port is always passed: 8200 unless given.
    if (o.listenGiven) settings.host = o.host;
    settings.port = o.port;
    settings.pty = o.pty;
    // Each line the service reports goes to stdout and is flushed at once.
    const auto print = [](const std::string& line) { std::cout << line << std::endl; };
    auto service = ts::sim::ReplayService::start(settings, print);
    if (!service.ok()) {
        std::cerr << service.error().message() << "\n";
        return 1;
    }
    watchSignals();
    waitForStop();
    // Reached once Ctrl+C or SIGTERM has set the stop flag.
    service.value()->stop();
    return 0;
}

}  // namespace

// Order matters: options first, then replay, which returns before anything else starts; then the
// OFD, then registers are restored and configured, then their listeners start, and finally a loop
// runs until a signal.
int main(int argc, char** argv) {
    Options o;
    if (auto exit = parseOptions(std::vector<std::string>(argv + 1, argv + argc), o)) return *exit;
    if (!o.replayPath.empty()) return replay(o);
    // Only a fleet raises the open-file limit; a single register keeps the default.
    if (o.count > 1) allowManyFiles();

    // First, so that the registers point at the port it took (--ofd HOST:0).
    ts::sim::SimOfdServer ofdServer(o.ofdHost, static_cast<std::uint16_t>(o.ofdPort));
    // --ofd-error makes every answer carry a wrong CRC; the fault is set even when --no-ofd keeps
    // the server down.
    ofdServer.setWrongCrc(o.ofdError);
    // A black hole: the message is read, the answer never comes.
    if (o.ofdSilent) ofdServer.setAnswerDelay(std::chrono::hours(24 * 365));
    // The server is constructed either way; with --no-ofd it is never started, and the final
    // stop() is idempotent.
    if (o.ofd) {
        if (ts::Error err = ofdServer.start()) {
            std::cerr << err.message() << "\n";
            return 1;
        }
        std::cout << "ОФД слушает " << ofdServer.address() << std::endl;
    }

    ts::sim::RegisterOptions ro;
    ro.ofdHost = o.ofdHost;
    // --ofd-down wins and points at a freshly closed port. Otherwise the running server's actual
    // port is used, which resolves --ofd HOST:0. With --no-ofd the given port is used as is.
    ro.ofdPort = o.ofdDown ? closedPort(o.ofdHost) : o.ofd ? ofdServer.port() : o.ofdPort;
    ro.paperPath = o.paperPath;
    ro.rebootDowntime = std::chrono::milliseconds(o.rebootDowntimeMs);
    if (!o.serial.empty()) ro.identity.serial = o.serial;
    // One register keeps its state in the file named; many, in that folder.
    if (o.count == 1) ro.statePath = o.statePath;
    // With more than one register the state path goes to the fleet as a folder, and ro carries no
    // file of its own.
    ts::sim::RegisterFleet fleet(static_cast<int>(o.count), ro, o.count == 1 ? "" : o.statePath);
    // State is restored first, so every option applied below lands on top of what was restored.
    if (ts::Error err = fleet.restore()) {
        std::cerr << err.message() << "\n";
        return 1;
    }
    for (size_t i = 0; i < fleet.size(); ++i) {
        ts::sim::SimRegister& reg = fleet.at(i).reg;
        // The archive is generated before fiscalize, so --registered acts on the register as
        // --archive left it.
        if (o.archive) reg.generateArchive(*o.archive);
        if (o.registered) {
            if (ts::Error err = reg.fiscalize(o.inn)) {
                std::cerr << err.message() << "\n";
                return 1;
            }
        }
        // Unsent documents are added after registration.
        if (o.unsent > 0) reg.addUnsentDocuments(static_cast<int>(o.unsent));
        for (const Failure& f : o.failures) reg.failCommands(f.prefix, f.errorNo);
        for (long number : o.damagedDocs) reg.damageDocument(number);
        for (const Aging& aging : o.aging) {
            // Option lists number registers from 1, so index i is register i+1.
            if (aging.covers(static_cast<long>(i) + 1)) aging.option->apply(reg, aging.value);
        }
        // The same --delay goes to every register's link faults.
        fleet.at(i).faults.setDelay(std::chrono::milliseconds(o.delayMs));
        breakRoad(reg, o);
        // Last: the commands the simulator gives its registers itself meet no fault.
        for (const ts::sim::FaultSpec& fault : o.faults) ts::sim::applyFault(fault, fleet.at(i).faults, reg);
    }

    // Always bound to the first register; it opens a terminal only when started below, and --pty
    // is refused with more than one register.
    ts::sim::PtyServer ptyServer(fleet.at(0).reg, fleet.at(0).faults);
    if (o.tcp) {
        if (ts::Error err = fleet.start(o.host, o.port)) {
            std::cerr << err.message() << "\n";
            return 1;
        }
        // The port actually bound, which differs from o.port when that is 0.
        const int first = fleet.firstPort();
        if (o.count == 1) {
            std::cout << "Регистратор слушает TCP " << ts::joinHostPort(o.host, first) << std::endl;
            std::cout << "Попробуйте: tallyscope-cli -t " << ts::joinHostPort(o.host, first) << " info" << std::endl;
        } else {
            // Relies on the fleet's ports being consecutive, as the help text states for --count.
            const int last = first + static_cast<int>(o.count) - 1;
            std::cout << "Регистраторы (" << o.count << ") слушают TCP " << ts::joinHostPort(o.host, first) << " … "
                      << ts::joinHostPort(o.host, last) << std::endl;
            std::string prefix = ts::joinHostPort(o.host, 0);  // "127.0.0.1:" before each port
            prefix.pop_back();
            std::cout << "Попробуйте: for p in $(seq " << first << " " << last << "); do echo " << prefix
                      << "$p; done > fleet.txt; tallyscope-cli health -T fleet.txt" << std::endl;
        }
    }
    if (o.pty) {
        if (ts::Error err = ptyServer.start(o.framed)) {
            std::cerr << err.message() << "\n";
            return 1;
        }
        std::cout << "Регистратор на псевдотерминале " << ptyServer.slavePath() << std::endl;
        std::cout << "Попробуйте: tallyscope-cli -t " << ptyServer.slavePath() << ":115200 info" << std::endl;
    }

    watchSignals();
    // A steady clock, so changing the system time does not move the scheduled power loss.
    const auto started = std::chrono::steady_clock::now();
    bool scheduledLossDone = false;
    while (!stopRequested) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Due only once, when --power-loss-after is set and that many seconds have passed since
        // the listeners came up.
        const bool due = o.powerLossAfter && !scheduledLossDone &&
                         std::chrono::steady_clock::now() - started >= std::chrono::seconds(*o.powerLossAfter);
        if (powerLossRequested || due) {
            // Cleared before power is cut, so a SIGUSR1 arriving during the loop below is kept for
            // the next pass.
            powerLossRequested = 0;
            // Once the scheduled loss has fired it stays done, while SIGUSR1 may cut power any
            // number of times.
            scheduledLossDone = scheduledLossDone || due;
            for (size_t i = 0; i < fleet.size(); ++i) fleet.at(i).reg.powerLoss();
            std::cout << "Сбой питания: флаг питания сброшен" << std::endl;
        }
    }
    // The registers and the terminal stop first, the OFD server last.
    fleet.stop();
    ptyServer.stop();
    ofdServer.stop();
    return 0;
}
