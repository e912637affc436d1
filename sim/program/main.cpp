// tallyscope-sim: a simulated Orvek register on TCP and a pseudo-terminal,
// with a simulated OFD in the same process.
#include <chrono>
#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/text.h"
#include "sim/link_faults.h"
#include "sim/ofd_server.h"
#include "sim/pty_server.h"
#include "sim/register.h"
#include "sim/tcp_server.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t powerLossRequested = 0;
void onStop(int) { stopRequested = 1; }
void onPowerLoss(int) { powerLossRequested = 1; }

void usage(std::ostream& out) {
    out << "Использование: tallyscope-sim [параметры]\n"
           "  --listen HOST:PORT          адрес TCP (по умолчанию 127.0.0.1:8200)\n"
           "  --no-tcp                    не слушать TCP\n"
           "  --pty                       создать псевдотерминал и напечатать его путь\n"
           "  --framed-answers            отвечать по псевдотерминалу в кадре (STX, длина, ...)\n"
           "  --ofd HOST:PORT             адрес встроенного ОФД (по умолчанию 127.0.0.1:7777)\n"
           "  --no-ofd                    не запускать встроенный ОФД\n"
           "  --state FILE                хранить состояние ККТ в файле JSON\n"
           "  --paper FILE                печатать чековую ленту в текстовый файл\n"
           "  --unsent N                  добавить N неотправленных документов при запуске\n"
           "  --fail PREFIX:NO            отвечать ошибкой NO на команды, начинающиеся с PREFIX\n"
           "  --delay MS                  задерживать каждый ответ на MS миллисекунд\n"
           "  --power-loss-after SECONDS  сбросить флаг питания через SECONDS секунд (также SIGUSR1)\n"
           "  --reboot-downtime MS        после команды перезагрузки не отвечать MS миллисекунд\n"
           "                              (по умолчанию 3000)\n"
           "  -h, --help                  эта справка\n";
}

// A listening address; port 0 takes any free port.
bool splitListenAddress(const std::string& text, std::string& host, int& port) {
    const auto split = ts::splitHostPort(text);
    if (!split || split->host.empty()) return false;
    const auto number = ts::portValue(split->port, ts::PortZero::Allowed);
    if (!number) return false;
    host = split->host;
    port = *number;
    return true;
}

std::optional<long> parseCount(const std::string& text) {
    const auto v = ts::decimalValue<long>(text, ts::kSigned);
    if (v && *v >= 0) return v;
    return std::nullopt;
}

struct Failure {
    std::string prefix;
    int errorNo;
};

struct Options {
    std::string host = "127.0.0.1";
    int port = 8200;
    bool tcp = true, pty = false, framed = false;
    std::string ofdHost = "127.0.0.1";
    int ofdPort = 7777;
    bool ofd = true;
    std::string statePath, paperPath;
    long unsent = 0;
    std::vector<Failure> failures;
    long delayMs = 0;
    long rebootDowntimeMs = 3000;
    std::optional<long> powerLossAfter;
};

// Returns the exit code when the program should end at once.
std::optional<int> parseOptions(const std::vector<std::string>& args, Options& o) {
    auto bad = [](const std::string& what) {
        std::cerr << what << "\n";
        usage(std::cerr);
        return std::optional<int>(2);
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--no-tcp") {
            o.tcp = false;
        } else if (a == "--pty") {
            o.pty = true;
        } else if (a == "--framed-answers") {
            o.framed = true;
        } else if (a == "--no-ofd") {
            o.ofd = false;
        } else if (a == "-h" || a == "--help") {
            usage(std::cout);
            return 0;
        } else if (!hasValue) {
            return bad("неизвестный параметр или нет значения: " + a);
        } else if (a == "--listen") {
            if (!splitListenAddress(args[++i], o.host, o.port)) return bad("неверный адрес: " + args[i]);
        } else if (a == "--ofd") {
            if (!splitListenAddress(args[++i], o.ofdHost, o.ofdPort)) return bad("неверный адрес ОФД: " + args[i]);
        } else if (a == "--state") {
            o.statePath = args[++i];
        } else if (a == "--paper") {
            o.paperPath = args[++i];
        } else if (a == "--unsent" || a == "--delay" || a == "--power-loss-after" || a == "--reboot-downtime") {
            const auto n = parseCount(args[++i]);
            if (!n) return bad(a + ": ожидается неотрицательное целое число, получено \"" + args[i] + "\"");
            if (a == "--unsent") o.unsent = *n;
            if (a == "--delay") o.delayMs = *n;
            if (a == "--power-loss-after") o.powerLossAfter = *n;
            if (a == "--reboot-downtime") o.rebootDowntimeMs = *n;
        } else if (a == "--fail") {
            const std::string& failure = args[++i];
            const auto colon = failure.rfind(':');
            const auto no = colon == std::string::npos ? std::nullopt : parseCount(failure.substr(colon + 1));
            if (!no || colon == 0) return bad("--fail: ожидается ПРЕФИКС:КОД, получено \"" + failure + "\"");
            o.failures.push_back({failure.substr(0, colon), static_cast<int>(*no)});
        } else {
            return bad("неизвестный параметр: " + a);
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (auto exit = parseOptions(std::vector<std::string>(argv + 1, argv + argc), o)) return *exit;

    ts::sim::RegisterOptions ro;
    ro.ofdHost = o.ofdHost;
    ro.ofdPort = o.ofdPort;
    ro.statePath = o.statePath;
    ro.paperPath = o.paperPath;
    ro.rebootDowntime = std::chrono::milliseconds(o.rebootDowntimeMs);
    ts::sim::SimRegister reg(ro);
    if (ts::Error err = reg.restore()) {
        std::cerr << err.message() << "\n";
        return 1;
    }
    if (o.unsent > 0) reg.addUnsentDocuments(static_cast<int>(o.unsent));
    for (const Failure& f : o.failures) reg.failCommands(f.prefix, f.errorNo);

    ts::sim::LinkFaults faults;
    faults.setDelay(std::chrono::milliseconds(o.delayMs));

    ts::sim::SimOfdServer ofdServer(o.ofdHost, static_cast<std::uint16_t>(o.ofdPort));
    if (o.ofd) {
        if (ts::Error err = ofdServer.start()) {
            std::cerr << err.message() << "\n";
            return 1;
        }
        std::cout << "ОФД слушает " << ofdServer.address() << std::endl;
    }
    ts::sim::TcpServer tcpServer(reg, faults);
    ts::sim::PtyServer ptyServer(reg, faults);
    if (o.tcp) {
        if (ts::Error err = tcpServer.start(o.host, o.port)) {
            std::cerr << err.message() << "\n";
            return 1;
        }
        std::cout << "Регистратор слушает TCP " << ts::joinHostPort(o.host, tcpServer.port()) << std::endl;
        std::cout << "Попробуйте: tallyscope-cli -t " << ts::joinHostPort(o.host, tcpServer.port()) << " info"
                  << std::endl;
    }
    if (o.pty) {
        if (ts::Error err = ptyServer.start(o.framed)) {
            std::cerr << err.message() << "\n";
            return 1;
        }
        std::cout << "Регистратор на псевдотерминале " << ptyServer.slavePath() << std::endl;
        std::cout << "Попробуйте: tallyscope-cli -t " << ptyServer.slavePath() << ":115200 info" << std::endl;
    }

    std::signal(SIGINT, onStop);
    std::signal(SIGTERM, onStop);
    std::signal(SIGUSR1, onPowerLoss);
    const auto started = std::chrono::steady_clock::now();
    bool scheduledLossDone = false;
    while (!stopRequested) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const bool due = o.powerLossAfter && !scheduledLossDone &&
                         std::chrono::steady_clock::now() - started >= std::chrono::seconds(*o.powerLossAfter);
        if (powerLossRequested || due) {
            powerLossRequested = 0;
            scheduledLossDone = scheduledLossDone || due;
            reg.powerLoss();
            std::cout << "Сбой питания: флаг питания сброшен" << std::endl;
        }
    }
    tcpServer.stop();
    ptyServer.stop();
    ofdServer.stop();
    return 0;
}
