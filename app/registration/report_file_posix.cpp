// The saved report and the folder the save dialog opens in, on Linux.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/registration/reports.h"

namespace ts::app {

// Mode 0644 is still reduced by the process umask.
Error writeReportFile(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Error(path + ": " + std::strerror(errno));
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        // A write cut short by a signal is retried without advancing.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A zero-byte write would loop forever, so it is turned into EIO.
            const int err = n < 0 ? errno : EIO;
            ::close(fd);
            return Error(path + ": " + std::strerror(err));
        }
        written += static_cast<size_t>(n);
    }
    // A close failure is reported, since buffered data may be lost there.
    if (::close(fd) != 0) return Error(path + ": " + std::strerror(errno));
    return {};
}

std::string reportInitialFolder() {
    const char* home = std::getenv("HOME");
    // An unset or empty HOME yields an empty folder.
    if (!home || !*home) return "";
    std::string folder = home;
    // Avoids a doubled slash when HOME already ends in one: "/home/u" gives "/home/u/Documents".
    if (folder.back() != '/') folder += '/';
    return folder + "Documents";
}

}  // namespace ts::app
