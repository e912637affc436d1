/*
 * Implements readFile and replaceFile with POSIX calls. readFile opens without blocking, checks
 * the file's kind and size with fstat, switches to blocking reads, and collects 16 KiB chunks
 * until end of file, refusing once the total passes the limit. replaceFile creates the parent
 * folders and writes to an mkstemp temporary beside the target. It then syncs and closes that
 * file, renames it over the target and syncs the folder. Until the rename succeeds, a ScopeExit
 * closes and unlinks the temporary on every early return.
 */
#include "common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "common/scope_exit.h"

namespace ts {
namespace {

namespace fs = std::filesystem;

std::string systemText(int err) { return std::generic_category().message(err); }

Error writeError(const std::string& path, const std::string& what, int err) {
    return Error("не удалось записать файл " + path + ": " + what + ": " + systemText(err));
}

// Makes the rename itself durable. Some file systems cannot sync a folder.
int syncFolder(const fs::path& folder) {
    // An empty parent (a bare file name) means the current folder; O_DIRECTORY makes the open fail
    // if the path is not a folder.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    // An EINVAL from fsync is taken as a file system that cannot sync a folder and counts as
    // success; any other error is returned, and the descriptor is closed either way.
    const int result = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return result;
}

}  // namespace

Result<std::string> readFile(const std::string& path, std::size_t maxBytes, FileKinds kinds) {
    // O_NONBLOCK keeps the open of a FIFO with no writer from waiting; it is cleared again before
    // the first read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        return Error("не удалось открыть файл " + path + ": " + systemText(err), err == ENOENT ? kFileMissing : 0);
    }
    const ScopeExit closeFile([fd] { ::close(fd); });
    struct stat info {};
    const auto readError = [&](int err) { return Error("не удалось прочитать файл " + path + ": " + systemText(err)); };
    if (::fstat(fd, &info) != 0) return readError(errno);
    if (kinds == FileKinds::RegularOnly && !S_ISREG(info.st_mode)) {
        return Error("не удалось прочитать файл " + path + ": это не обычный файл", kFileNotRegular);
    }
    const Error tooLarge("файл " + path + " больше " + std::to_string(maxBytes) + " байт", kFileTooLarge);
    // A regular file's size is checked before anything is read. Other kinds report no useful size
    // (/proc says 0), so only the running total in the loop bounds them.
    if (S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) > maxBytes) return tooLarge;
    // Reads wait for data from here on, as from any file.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    std::string content;
    if (S_ISREG(info.st_mode)) content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return readError(errno);
        if (n == 0) break;
        // Checked before appending, so content never exceeds maxBytes. With /dev/zero and a limit
        // of 100000, six reads give 98304 bytes and the seventh would reach 114688, so it is
        // refused.
        if (content.size() + static_cast<std::size_t>(n) > maxBytes) return tooLarge;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    return content;
}

Error replaceFile(const std::string& path, std::string_view content) {
    const fs::path folder = fs::path(path).parent_path();
    std::error_code ec;
    // A failure here is not reported itself; a folder that could not be made shows up as the
    // mkstemp failure below.
    if (!folder.empty()) fs::create_directories(folder, ec);

    std::string temp = path + ".tmp-XXXXXX";
    // mkstemp replaces the six X's in place, so temp holds the real name that the clean-up and the
    // rename use.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return writeError(path, "open", errno);
    // Tracks whether fd still needs closing, so the clean-up never closes it after the explicit
    // close below.
    bool open = true;
    ScopeExit discard([&] {
        if (open) ::close(fd);
        ::unlink(temp.c_str());
    });
    if (::fchmod(fd, 0644) != 0) return writeError(path, "chmod", errno);
    for (std::size_t done = 0; done < content.size();) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return writeError(path, "write", errno);
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) return writeError(path, "sync", errno);
    // Cleared before close, so the clean-up does not close fd again whatever close returns.
    open = false;
    if (::close(fd) != 0) return writeError(path, "close", errno);
    if (::rename(temp.c_str(), path.c_str()) != 0) return writeError(path, "rename", errno);
    // After the rename the temporary name no longer exists and path is the new file, so the unlink
    // must not run. A failed folder sync is still reported, but the new content stays.
    discard.release();
    if (const int err = syncFolder(folder)) return writeError(path, "sync folder", err);
    return {};
}

}  // namespace ts
