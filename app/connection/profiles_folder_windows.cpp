// Where the program runs from and where the user's settings go, on Windows.
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/connection/connection_profiles.h"
#include "common/system_error_text.h"
#include "common/utf8_path.h"
#include "common/windows_text.h"

namespace ts::app {
namespace {

namespace fs = std::filesystem;

std::string environment(const wchar_t* name) {
    const wchar_t* value = ::_wgetenv(name);
    return value == nullptr ? std::string() : utf8FromWide(value);
}

Result<std::string> executablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return Error(windowsErrorText(::GetLastError()));
        if (n < path.size()) return utf8FromWide(std::wstring_view(path.data(), n));
        path.resize(path.size() * 2);  // cut short: a longer path than the buffer
    }
}

// Whether a file can be made in the folder. The read-only attribute says
// nothing about a folder's permissions (Program Files has none set), so this
// tries: a file that goes away again when closed.
bool canCreateFilesIn(const fs::path& folder) {
    const fs::path probe = folder / L".tallyscope-write-check";
    HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_EXISTS;
    ::CloseHandle(file);
    return true;
}

}  // namespace

ProfilesFolderInputs gatherProfilesFolderInputs() {
    ProfilesFolderInputs in;
    in.overrideDir = environment(L"TALLYSCOPE_PROFILES_DIR");
    in.executable = executablePath();
    if (in.executable.ok()) {
        const fs::path folder = pathFromUtf8(in.executable.value()).parent_path();
        in.executableDirWritable = canCreateFilesIn(folder.empty() ? fs::path(L".") : folder);
    }
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    in.workingDir = ec ? Result<std::string>(Error(systemErrorText(ec))) : Result<std::string>(utf8FromPath(cwd));
    // %LOCALAPPDATA%\Tallyscope: the machine's own devices, not roamed with the user.
    if (const std::string local = environment(L"LOCALAPPDATA"); !local.empty()) {
        in.userConfigDir = utf8FromPath(pathFromUtf8(local) / L"Tallyscope");
    }
    return in;
}

}  // namespace ts::app
