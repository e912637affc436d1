/*
 * Turns a failed serial-port open into an error a user can act on. portOpenError looks the system
 * error number up in a small per-platform table: access refused gets the dialout advice, and busy
 * gets portBusyError, naming a holder found by scanning /proc for a process whose descriptors lead
 * to the same device. lockFileHolder reads the LCK.. file of the resolved device and accepts its
 * PID only while that process runs. On Windows neither lookup finds anyone, and access denied
 * counts as busy.
 */
#include "driver/port_access.h"

#include <array>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#endif

#include "common/files.h"
#include "common/text.h"

namespace ts::driver {
namespace {

enum class Problem { AccessDenied, Busy };

// Pairs an error number with how it is worded; only numbers of the current platform are listed.
struct KnownFailure {
    int errorNumber;
    Problem problem;
};

// The system errors a user can do something about.
constexpr std::array kKnownFailures{
#ifdef _WIN32
    // Windows lets one program at a time open a port and tells the next one "access denied".
    KnownFailure{ERROR_ACCESS_DENIED, Problem::Busy},
#else
    KnownFailure{EACCES, Problem::AccessDenied},
    KnownFailure{EPERM, Problem::AccessDenied},
    KnownFailure{EBUSY, Problem::Busy},
#endif
};

Error accessDeniedError(const std::string& port) {
    return Error("доступ к порту " + port +
                     " запрещён. Последовательные порты открывают участники группы dialout: добавьте "
                     "себя командой sudo usermod -aG dialout $USER и войдите в систему заново",
                 kErrorPortAccessDenied);
}

#ifndef _WIN32
// The device a path leads to: /dev/serial/by-id/... names a /dev/ttyUSBn.
std::string devicePath(const std::string& port) {
    char resolved[PATH_MAX];
    // When the path cannot be resolved, the name as given is used, so a plain device path still
    // gets its lock name and comparison.
    if (::realpath(port.c_str(), resolved) == nullptr) return port;
    return resolved;
}

std::string programName(long pid) {
    auto comm = readFile("/proc/" + std::to_string(pid) + "/comm", 256);
    return comm.ok() ? trim(comm.value()) : std::string();
}

// Signal 0 only checks that the process exists; EPERM means it exists but belongs to another user,
// which still counts as running.
bool running(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }
#endif

}  // namespace

std::optional<PortHolder> lockFileHolder(const std::string& port, const std::string& lockDir) {
#ifdef _WIN32
    (void)port;  // Windows keeps no lock files: the system itself refuses a second program
    (void)lockDir;
    return std::nullopt;
#else
    const std::string device = devicePath(port);
    // The lock is named after the last part of the resolved path: a by-id link leading to
    // /dev/ttyUSB0 looks for lockDir/LCK..ttyUSB0.
    const std::string lock = lockDir + "/LCK.." + device.substr(device.rfind('/') + 1);
    // "%10d\n", the form every program that takes such locks writes.
    auto text = readFile(lock, 64, FileKinds::RegularOnly);
    if (!text.ok()) return std::nullopt;
    const auto pid = decimalValue<pid_t>(text.value(), {.minus = false, .blanks = true});
    // A PID that does not parse, is zero or less, or names an ended process makes the lock stale,
    // so nobody holds the port.
    if (!pid || *pid <= 0 || !running(*pid)) return std::nullopt;
    return PortHolder{*pid, programName(*pid)};
#endif
}

std::optional<PortHolder> processHoldingPort(const std::string& port) {
#ifdef _WIN32
    (void)port;  // Windows does not say who has a port open
    return std::nullopt;
#else
    const std::string device = devicePath(port);
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) return std::nullopt;
    std::optional<PortHolder> holder;
    while (!holder) {
        const dirent* entry = ::readdir(processes);
        if (entry == nullptr) break;
        const auto pid = decimalValue<long>(entry->d_name, {.minus = false});
        // Entries that are not numbers, such as self, are skipped, and so is this process, so the
        // program's own open port is never reported.
        if (!pid || *pid == ::getpid()) continue;  // another program's, not ours
        const std::string fdDir = "/proc/" + std::string(entry->d_name) + "/fd";
        DIR* fds = ::opendir(fdDir.c_str());
        if (fds == nullptr) continue;  // another user's process
        while (const dirent* fd = ::readdir(fds)) {
            char target[PATH_MAX];
            const ssize_t n = ::readlink((fdDir + "/" + fd->d_name).c_str(), target, sizeof target);
            // readlink does not terminate its text, so only its n bytes are compared, and the
            // whole target must equal the device path.
            if (n > 0 && device.compare(0, std::string::npos, target, static_cast<size_t>(n)) == 0) {
                holder = PortHolder{*pid, programName(*pid)};
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(processes);
    return holder;
#endif
}

Error portBusyError(const std::string& port, const std::optional<PortHolder>& holder) {
    std::string who;
    if (holder) {
        who = " (PID " + std::to_string(holder->pid) + (holder->program.empty() ? "" : ", " + holder->program) + ")";
    }
    return Error("порт " + port + " занят другой программой" + who, kErrorPortBusy);
}

Error portOpenError(const std::string& port, int errorNumber, const std::string& systemText) {
    for (const auto& known : kKnownFailures) {
        if (known.errorNumber != errorNumber) continue;
        if (known.problem == Problem::AccessDenied) return accessDeniedError(port);
        // A busy error searches /proc for the holder; the lock file is not read on this path.
        return portBusyError(port, processHoldingPort(port));
    }
    // Any other error number keeps the system's own text after the port name.
    return Error("open " + port + ": " + systemText);
}

}  // namespace ts::driver
