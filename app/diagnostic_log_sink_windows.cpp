#include <windows.h>

#include <cstdio>

#include "app/diagnostic_log_sink.h"
#include "common/windows_text.h"

namespace ts::app {

// A console shows text in its own code page (866 on a Russian system), so
// the Russian lines go to it as UTF-16. Standard error sent to a file or a
// pipe gets the UTF-8 bytes as they are.
void writeToStandardError(const std::string& text) {
    HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (err != nullptr && err != INVALID_HANDLE_VALUE && ::GetConsoleMode(err, &mode)) {
        const std::wstring wide = wideFromUtf8(text);
        DWORD written = 0;
        ::WriteConsoleW(err, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace ts::app
