// The service page's read, from the click on "Считать" to the filled form,
// next to `tallyscope-cli settings export` of the same simulated register in
// the same run: the page should add no waiting of its own to the 13 queries.
// Runs the real window on the offscreen platform.
//
// bench_service_read TALLYSCOPE_CLI [ROUNDS] [DELAY_MS]
// DELAY_MS delays every answer of the register, as a real device's does.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/bench_support.h"
#include "gui/info/info_tab.h"
#include "gui/window/main_window.h"
#include "gui/service/service_tab.h"
#include "gui/window/window_context.h"

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Processes the window's events until `done`, or gives up after 60 s.
template <class Done>
bool runUntil(Done done) {
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > 60000) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_service_read TALLYSCOPE_CLI [ROUNDS] [DELAY_MS]\n");
        return 2;
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const QString cli = QString::fromLocal8Bit(argv[1]);
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 30;
    const int delayMs = argc > 3 ? std::atoi(argv[3]) : 0;

    QApplication app(argc, argv);
    bench::LoopbackRegister server;
    if (!server.start()) return 1;
    server.faults().setDelay(std::chrono::milliseconds(delayMs));
    const std::string target = "127.0.0.1:" + std::to_string(server.port());

    ts::gui::MainWindow window;
    window.showTab(2);
    window.show();
    window.connectionBar().connectTo(target);
    auto* tab = window.findChild<ts::gui::ServiceTab*>();
    if (tab == nullptr || !runUntil([&] {
            return window.context().currentDriver() && window.infoTab().showsSummary() &&
                   window.context().pendingTasks() == 0 && !tab->state().serviceLoading;
        })) {
        std::fprintf(stderr, "the window did not connect to %s\n", target.c_str());
        return 1;
    }
    tab->ensureBuilt();
    QPushButton* button = tab->controls()->serviceActionButton;

    std::vector<double> gui, exported;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        button->click();
        if (!runUntil([&] { return !tab->state().serviceLoading && button->isEnabled(); })) return 1;
        gui.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);

        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        t.restart();
        process.start(cli, {"-t", QString::fromStdString(target), "settings", "export"});
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            std::fprintf(stderr, "tallyscope-cli settings export failed\n");
            return 1;
        }
        exported.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    const double g = median(gui), e = median(exported);
    std::printf("service read, answers delayed %d ms, %d rounds: click to filled form median %.2f ms, "
                "tallyscope-cli settings export median %.2f ms, ratio %.3f (target <= 1.2)\n",
                delayMs, rounds, g, e, g / e);
    return 0;
}
