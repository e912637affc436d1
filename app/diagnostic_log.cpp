/*
 * Sends diagLog lines either to the registered DiagLogCapture or to standard error with a local
 * timestamp. sinkMu guards the capture pointer and the stderr switch. A capture's own mu_ guards
 * its lines and is taken inside sinkMu by diagLog, so a capture's destructor waits for a line that
 * is still being added.
 */
#include "app/diagnostic_log.h"

#include "app/diagnostic_log_sink.h"
#include "common/local_time.h"

namespace ts::app {
namespace {

std::mutex sinkMu;
DiagLogCapture* capture = nullptr;
bool shownOnStderr = true;  // guarded by sinkMu

std::string localStamp() { return localTimeNow("%Y/%m/%d %H:%M:%S"); }

}  // namespace

void diagLog(const std::string& line) {
    std::lock_guard lock(sinkMu);
    // Captured lines have no timestamp and are kept even after showDiagLog(false).
    if (capture != nullptr) {
        std::lock_guard captureLock(capture->mu_);
        capture->lines_.push_back(line);
        return;
    }
    if (!shownOnStderr) return;
    writeToStandardError(localStamp() + " " + line + "\n");
}

void showDiagLog(bool shown) {
    std::lock_guard lock(sinkMu);
    shownOnStderr = shown;
}

DiagLogCapture::DiagLogCapture() {
    std::lock_guard lock(sinkMu);
    capture = this;
}

DiagLogCapture::~DiagLogCapture() {
    std::lock_guard lock(sinkMu);
    // The pointer is cleared only if it still names this instance, so a later instance's
    // registration is not undone.
    if (capture == this) capture = nullptr;
}

std::vector<std::string> DiagLogCapture::lines() const {
    std::lock_guard lock(mu_);
    return lines_;
}

bool DiagLogCapture::contains(const std::string& fragment) const {
    std::lock_guard lock(mu_);
    for (const auto& l : lines_)
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

void DiagLogCapture::clear() {
    std::lock_guard lock(mu_);
    lines_.clear();
}

}  // namespace ts::app
