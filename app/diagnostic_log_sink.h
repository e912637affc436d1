// Where the diagnostic log's lines go: standard error, which the Windows
// build's console window shows (diagnostic_log_sink_posix.cpp,
// diagnostic_log_sink_windows.cpp). Neither system keeps the log in a file.
#pragma once

#include <string>

namespace ts::app {

// One or more whole UTF-8 lines, written and flushed. The caller serialises.
void writeToStandardError(const std::string& text);

}  // namespace ts::app
