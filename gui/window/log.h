// The log: time-stamped lines from any thread, shown by the window's log
// panel, or written to the diagnostic log while no window shows them.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/format.h"

namespace ts::gui {

class UiPoster;

// Logs `message` as it stands (a device line with "100%" stays intact).
void logUnchanged(const std::string& message);

// Logs the message built from `pattern` and the values (%s, %d, %v, %%).
template <class... Values>
void logMsg(std::string_view pattern, const Values&... values) {
    logUnchanged(ts::format(pattern, values...));
}

// "09:05:07.042": local time, 24-hour clock, milliseconds.
std::string logTimeStamp(std::chrono::system_clock::time_point when);

// The window that shows the lines: `show` (time stamp, message) runs on the
// window thread through `poster`. Without one, lines go to the diagnostic log.
using LogShow = std::function<void(const std::string& stamp, const std::string& message)>;
void setLogTarget(std::shared_ptr<UiPoster> poster, LogShow show);
void clearLogTarget(const UiPoster* poster);

}  // namespace ts::gui
