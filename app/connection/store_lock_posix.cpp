/*
 * Linux StoreLock. It creates the store's folder, then opens or creates "<store>.lock" and takes
 * an exclusive flock on it, retrying every 2 ms until kPatience has passed. Failures are kept in
 * error_. handle_ keeps the descriptor once open succeeds, so the destructor closes it even when
 * locking failed.
 */
#include "app/connection/store_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

namespace ts::app {
namespace {

namespace fs = std::filesystem;

Error osError(const std::string& op, const std::string& path, int err) {
    return Error(op + " " + path + ": " + std::strerror(err));
}

}  // namespace

StoreLock::StoreLock(const std::string& storePath) : path_(storePath + ".lock") {
    std::error_code ec;
    const fs::path parent = fs::path(storePath).parent_path();
    // Errors here are ignored; a folder that could not be made shows up as the open error below.
    if (!parent.empty()) fs::create_directories(parent, ec);
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error_ = osError("open", path_, errno);
        return;
    }
    handle_ = fd;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // LOCK_NB returns EWOULDBLOCK instead of blocking, so the loop can check the deadline. EINTR
    // retries at once.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EINTR) continue;
        if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            error_ = osError("lock", path_, err);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

StoreLock::~StoreLock() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));  // closing releases the lock
}

}  // namespace ts::app
