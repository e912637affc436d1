// tallyscope-sim: a simulated Orvek register on TCP and a pseudo-terminal.
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "sim/link_faults.h"
#include "sim/pty_server.h"
#include "sim/register.h"
#include "sim/tcp_server.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

void usage(std::ostream& out) {
    out << "Использование: tallyscope-sim [параметры]\n"
           "  --listen HOST:PORT   адрес TCP (по умолчанию 127.0.0.1:8200)\n"
           "  --no-tcp             не слушать TCP\n"
           "  --pty                создать псевдотерминал и напечатать его путь\n"
           "  --framed-answers     отвечать по псевдотерминалу в кадре (STX, длина, ...)\n"
           "  -h, --help           эта справка\n";
}

bool splitHostPort(const std::string& text, std::string& host, int& port) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    try {
        port = std::stoi(text.substr(colon + 1));
    } catch (...) {
        return false;
    }
    return port >= 0 && port <= 65535;
}

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1";
    int port = 8200;
    bool tcp = true, pty = false, framed = false;
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--listen" && i + 1 < args.size()) {
            if (!splitHostPort(args[++i], host, port)) {
                std::cerr << "неверный адрес: " << args[i] << "\n";
                return 2;
            }
        } else if (a == "--no-tcp") {
            tcp = false;
        } else if (a == "--pty") {
            pty = true;
        } else if (a == "--framed-answers") {
            framed = true;
        } else if (a == "-h" || a == "--help") {
            usage(std::cout);
            return 0;
        } else {
            std::cerr << "неизвестный параметр: " << a << "\n";
            usage(std::cerr);
            return 2;
        }
    }

    ts::sim::SimRegister reg;
    ts::sim::LinkFaults faults;
    ts::sim::TcpServer tcpServer(reg, faults);
    ts::sim::PtyServer ptyServer(reg, faults);
    if (tcp) {
        if (ts::Error err = tcpServer.start(host, port)) {
            std::cerr << err.message() << "\n";
            return 1;
        }
        std::cout << "Регистратор слушает TCP " << host << ":" << tcpServer.port() << std::endl;
    }
    if (pty) {
        if (ts::Error err = ptyServer.start(framed)) {
            std::cerr << err.message() << "\n";
            return 1;
        }
        std::cout << "Регистратор на псевдотерминале " << ptyServer.slavePath() << std::endl;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!stopRequested) ::pause();
    tcpServer.stop();
    ptyServer.stop();
    return 0;
}
