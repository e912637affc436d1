/*
 * Copies the UTF-8 bytes unchanged to standard error and flushes at once.
 */
#include <cstdio>

#include "app/diagnostic_log_sink.h"

namespace ts::app {

void writeToStandardError(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace ts::app
