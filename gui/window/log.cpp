/*
 * Log lines are stamped with the local time, then either posted to a registered window target or,
 * when none is registered, written to the diagnostic log. The target's poster and show callback
 * are shared state guarded by targetMu. setLogTarget installs them, and clearLogTarget removes
 * them only for the poster that installed them.
 */
#include "gui/window/log.h"

#include <cstdio>
#include <ctime>
#include <mutex>

#include "app/diagnostic_log.h"
#include "common/local_time.h"
#include "gui/window/ui_poster.h"

namespace ts::gui {
namespace {

std::mutex targetMu;
std::shared_ptr<UiPoster> targetPoster;
LogShow targetShow;

}  // namespace

std::string logTimeStamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    // The milliseconds within the second come from the epoch count; for example, a count ending in
    // 123456 gives 456.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
    const std::tm local = localFields(seconds);
    char buf[16];
    // A negative remainder, from a time before the epoch, is moved into 0–999; for example, -250
    // becomes 750.
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(ms < 0 ? ms + 1000 : ms));
    return buf;
}

void logUnchanged(const std::string& message) {
    const std::string stamp = logTimeStamp(std::chrono::system_clock::now());
    // Posting under the lock keeps each thread's lines in the order logged.
    std::lock_guard lock(targetMu);
    if (!targetPoster) {
        app::diagLog("[" + stamp + "] " + message);
        return;
    }
    // The show callback is copied into the posted closure, so a later change of target does not
    // affect lines already posted.
    targetPoster->post([show = targetShow, stamp, message] { show(stamp, message); });
}

void setLogTarget(std::shared_ptr<UiPoster> poster, LogShow show) {
    std::lock_guard lock(targetMu);
    targetPoster = std::move(poster);
    targetShow = std::move(show);
}

void clearLogTarget(const UiPoster* poster) {
    std::lock_guard lock(targetMu);
    // A poster that was replaced cannot clear the newer target that replaced it.
    if (targetPoster.get() != poster) return;
    targetPoster.reset();
    targetShow = nullptr;
}

}  // namespace ts::gui
