/*
 * Measures start-up when an environment variable holds the launch time in nanoseconds since the
 * epoch. An event filter on the window waits for the first paint, prints the elapsed milliseconds
 * and the resident memory to stdout, then quits the application.
 */
#include "gui/window/startup_probe.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/files.h"
#include "common/text.h"

namespace ts::gui {
namespace {

long residentKb() {
    // -1 stands for unknown, returned when the status file cannot be read or has no VmRSS line.
    const Result<std::string> status = readFile("/proc/self/status", 64 * 1024);
    if (!status.ok()) return -1;
    const auto at = status.value().find("\nVmRSS:");
    if (at == std::string::npos) return -1;
    // Skips the 7 characters of "\nVmRSS:" and parses the number, allowing blanks before it and
    // the unit after it.
    return decimalValue<long>(std::string_view(status.value()).substr(at + 7), {.blanks = true, .trailing = true})
        .value_or(-1);
}

class FirstPaint : public QObject {
public:
    explicit FirstPaint(long long launchNs) : launchNs_(launchNs) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count();
            // For example, 250,000,000 ns elapsed prints shown_ms=250.0.
            std::printf("shown_ms=%.1f rss_kb=%ld\n", (now - launchNs_) / 1e6, residentKb());
            std::fflush(stdout);
            // Quitting is queued, so the paint in progress completes first.
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    long long launchNs_;
    bool seen_ = false;
};

}  // namespace

void installStartupProbe(QWidget& window) {
    const char* launch = std::getenv("TALLYSCOPE_STARTUP_PROBE");
    // An unset, empty or non-numeric value leaves start-up unchanged.
    if (launch == nullptr || *launch == '\0') return;
    const auto launchNs = decimalValue<long long>(launch);
    if (!launchNs) return;
    auto* probe = new FirstPaint(*launchNs);
    // Parented to the window, so it is deleted together with it.
    probe->setParent(&window);
    window.installEventFilter(probe);
}

}  // namespace ts::gui
