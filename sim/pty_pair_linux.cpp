/*
 * Opens a pseudo-terminal master, unlocks its slave, opens the slave once and puts it in raw mode,
 * returning both descriptors and the slave's path. If any step fails, the scope guard closes the
 * master and the error names the call that failed.
 */
#include "sim/pty_pair.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/scope_exit.h"

namespace ts::sim {

Result<PtyPair> openRawPty() {
    PtyPair pty;
    pty.master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (pty.master < 0) return Error(std::string("posix_openpt: ") + std::strerror(errno));
    // Covers every early return below; the release() at the end hands the open master to the
    // caller instead.
    ScopeExit closeMaster([&pty] { ::close(pty.master); });
    if (::grantpt(pty.master) != 0 || ::unlockpt(pty.master) != 0) {
        return Error(std::string("grantpt/unlockpt: ") + std::strerror(errno));
    }
    pty.slavePath = ::ptsname(pty.master);
    pty.slaveKeeper = ::open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY);
    if (pty.slaveKeeper < 0) return Error("open " + pty.slavePath + ": " + std::strerror(errno));
    termios tio{};
    ::tcgetattr(pty.slaveKeeper, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(pty.slaveKeeper, TCSANOW, &tio);
    closeMaster.release();
    return pty;
}

}  // namespace ts::sim
