// The saved report and the folder the save dialog opens in, on Windows.
#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "app/registration/reports.h"
#include "common/windows_text.h"

namespace ts::app {

Error writeReportFile(const std::string& path, const std::string& text) {
    // CREATE_ALWAYS truncates an existing file or creates a new one; FILE_SHARE_READ lets other
    // programs read it while it is open.
    HANDLE file = ::CreateFileW(wideFromUtf8(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Error(path + ": " + windowsErrorText(::GetLastError()));
    size_t written = 0;
    while (written < text.size()) {
        DWORD n = 0;
        // WriteFile takes a DWORD length, so large texts go in pieces of at most 1 GiB.
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(text.size() - written, 1u << 30));
        // A call that succeeds but writes nothing is also an error, so the loop cannot spin.
        if (!::WriteFile(file, text.data() + written, piece, &n, nullptr) || n == 0) {
            // The error code is captured before CloseHandle can replace it.
            const DWORD err = ::GetLastError();
            ::CloseHandle(file);
            return Error(path + ": " + windowsErrorText(err));
        }
        written += n;
    }
    if (!::CloseHandle(file)) return Error(path + ": " + windowsErrorText(::GetLastError()));
    return {};
}

std::string reportInitialFolder() {
    // Read in wide form and converted to UTF-8, so a profile path with non-ASCII characters
    // survives.
    const wchar_t* profile = ::_wgetenv(L"USERPROFILE");
    if (profile == nullptr || *profile == L'\0') return "";
    std::string folder = utf8FromWide(profile);
    // Either separator is accepted at the end before one backslash is added.
    if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder + "Documents";
}

}  // namespace ts::app
