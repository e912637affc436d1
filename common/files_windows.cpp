/*
 * Implements readFile and replaceFile with the Win32 file API, converting UTF-8 paths to UTF-16.
 * readFile opens with sharing for other readers, writers and deleters, and sorts the handle into a
 * disk file, a folder or something else. It checks a disk file's size first, then reads 16 KiB
 * chunks under the same running limit. replaceFile picks a fresh temporary name beside the target,
 * writes and flushes it, then moves it over the target with write-through. A ScopeExit deletes the
 * temporary on any failure before the move.
 */
#include "common/files.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>

#include "common/scope_exit.h"
#include "common/windows_text.h"

namespace ts {
namespace {

namespace fs = std::filesystem;

// Both codes count as missing; the second comes when a folder on the way is absent, so
// kFileMissing covers that case too.
bool missing(DWORD err) { return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND; }

Error writeError(const std::string& path, const std::string& what, DWORD err) {
    return Error("не удалось записать файл " + path + ": " + what + ": " + windowsErrorText(err));
}

// A name beside `path` that no other writer picks: the process, a counter and
// the clock, as mkstemp's XXXXXX would be.
std::wstring temporaryName(const std::wstring& path) {
    // Shared by all calls and threads, so two names made by one process in the same tick still
    // differ.
    static std::atomic<unsigned> counter{0};
    const unsigned long long mix = (static_cast<unsigned long long>(::GetCurrentProcessId()) << 32) ^
                                   ::GetTickCount64() ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
    static constexpr wchar_t kDigits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
    std::wstring name = path + L".tmp-";
    unsigned long long rest = mix;
    // Six base-36 digits taken from the low end of mix. The name is not checked here: CREATE_NEW
    // below refuses one that already exists.
    for (int i = 0; i < 6; ++i, rest /= 36) name.push_back(kDigits[rest % 36]);
    return name;
}

}  // namespace

Result<std::string> readFile(const std::string& path, std::size_t maxBytes, FileKinds kinds) {
    // Backup semantics lets a folder be opened, so that it is told apart
    // from a file that cannot be read.
    HANDLE file = ::CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD err = ::GetLastError();
        return Error("не удалось открыть файл " + path + ": " + windowsErrorText(err), missing(err) ? kFileMissing : 0);
    }
    const ScopeExit closeFile([file] { ::CloseHandle(file); });
    const auto readError = [&](DWORD err) {
        return Error("не удалось прочитать файл " + path + ": " + windowsErrorText(err));
    };
    BY_HANDLE_FILE_INFORMATION info{};
    // Only a disk handle has file information. For a pipe or a character device, info stays
    // zeroed, so regular is false and size is 0.
    const bool onDisk = ::GetFileType(file) == FILE_TYPE_DISK;
    if (onDisk && !::GetFileInformationByHandle(file, &info)) return readError(::GetLastError());
    const bool regular = onDisk && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    // A folder is refused under either kind, since it cannot be read; a pipe or device passes only
    // with FileKinds::Any.
    if (!regular && (kinds == FileKinds::RegularOnly || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) {
        return Error("не удалось прочитать файл " + path + ": это не обычный файл", kFileNotRegular);
    }
    const Error tooLarge("файл " + path + " больше " + std::to_string(maxBytes) + " байт", kFileTooLarge);
    // The two 32-bit halves joined: high 1 and low 16 give 4294967312 bytes.
    const unsigned long long size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (regular && size > maxBytes) return tooLarge;

    std::string content;
    if (regular) content.reserve(static_cast<std::size_t>(size));
    char buffer[16384];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file, buffer, sizeof buffer, &n, nullptr)) {
            const DWORD err = ::GetLastError();
            // A pipe whose writer closed and end of file both end the content instead of failing.
            if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) break;  // the writer has finished
            return readError(err);
        }
        if (n == 0) break;
        // Compared before appending, so content stays within maxBytes.
        if (content.size() + n > maxBytes) return tooLarge;
        content.append(buffer, n);
    }
    return content;
}

Error replaceFile(const std::string& path, std::string_view content) {
    const std::wstring target = wideFromUtf8(path);
    const fs::path folder = fs::path(target).parent_path();
    std::error_code ec;
    if (!folder.empty()) fs::create_directories(folder, ec);

    std::wstring temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    // Up to 100 names. Only a name that already exists leads to another try; any other open
    // failure leaves the loop with that error still in GetLastError.
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp = temporaryName(target);
        // A share mode of 0 keeps others from opening the temporary while it is written.
        file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) return writeError(path, "open", ::GetLastError());
    bool open = true;
    ScopeExit discard([&] {
        if (open) ::CloseHandle(file);
        ::DeleteFileW(temp.c_str());
    });
    for (std::size_t done = 0; done < content.size();) {
        // Writes in pieces of at most 2^30 bytes so each length fits a DWORD; WriteFile may write
        // less, and done advances by the count it reports.
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1u << 30));
        DWORD n = 0;
        if (!::WriteFile(file, content.data() + done, piece, &n, nullptr)) return writeError(path, "write", ::GetLastError());
        done += n;
    }
    if (!::FlushFileBuffers(file)) return writeError(path, "sync", ::GetLastError());
    // Cleared before CloseHandle, so the clean-up never closes the handle a second time.
    open = false;
    if (!::CloseHandle(file)) return writeError(path, "close", ::GetLastError());
    // Write-through returns once the rename is on the disk: the folder needs
    // no sync of its own, and Windows has none to give.
    if (!::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return writeError(path, "rename", ::GetLastError());
    }
    // The temporary was moved into place, so deleting it is no longer wanted.
    discard.release();
    return {};
}

}  // namespace ts
