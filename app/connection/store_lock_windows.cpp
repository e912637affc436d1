/*
 * Windows StoreLock. It creates the store's folder, then opens or creates "<store>.lock" with all
 * sharing allowed. It takes an exclusive LockFileEx lock on the first byte, retrying every 2 ms
 * while another holder causes ERROR_LOCK_VIOLATION, until kPatience has passed. Errors are kept in
 * error_ with the Windows error text. The handle is kept once the file opens, so the destructor
 * closes it whether or not the lock was taken.
 */
#include "app/connection/store_lock.h"

#include <windows.h>

#include <filesystem>
#include <system_error>
#include <thread>

#include "common/utf8_path.h"
#include "common/windows_text.h"

namespace ts::app {
namespace {

Error osError(const std::string& op, const std::string& path, DWORD err) {
    return Error(op + " " + path + ": " + windowsErrorText(err));
}

}  // namespace

StoreLock::StoreLock(const std::string& storePath) : path_(storePath + ".lock") {
    std::error_code ec;
    const std::filesystem::path parent = pathFromUtf8(storePath).parent_path();
    // Errors here are ignored; a folder that could not be made shows up as the open error from
    // CreateFileW.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    // Shared opening: the lock is the byte range below, not the file.
    HANDLE file = ::CreateFileW(wideFromUtf8(path_).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error_ = osError("open", path_, ::GetLastError());
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        OVERLAPPED at{};  // the first byte, as flock's whole-file lock
        // LOCKFILE_FAIL_IMMEDIATELY returns instead of waiting, so the deadline can be checked
        // between tries. On success the lock is held until the handle is closed.
        if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return;
        const DWORD err = ::GetLastError();
        if (err != ERROR_LOCK_VIOLATION || std::chrono::steady_clock::now() >= deadline) {
            error_ = osError("lock", path_, err);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

StoreLock::~StoreLock() {
    // -1 is the value the header gives for INVALID_HANDLE_VALUE, so this skips only a file that
    // never opened.
    if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));  // closing releases the lock
}

}  // namespace ts::app
