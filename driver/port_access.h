// Why a serial port cannot be opened, in words a user can act on: access
// refused (the user is not in the dialout group), or the port held by another
// program (its lock file under /run/lock, or the system's "busy").
#pragma once

#include <optional>
#include <string>

#include "common/error.h"
#include "common/error_kinds.h"

namespace ts::driver {

// Where programs that share serial ports leave their lock files (LCK..ttyUSB0).
inline constexpr const char* kSerialLockDir = "/run/lock";

// A process that has the port.
struct PortHolder {
    long pid = 0;
    std::string program;  // its name, empty when the system does not tell
};

// The process named in the port's lock file in `lockDir`, while it runs. A
// missing lock, one naming no process, or a process that has ended (a stale
// lock) is nobody.
std::optional<PortHolder> lockFileHolder(const std::string& port, const std::string& lockDir);

// Another process that has the port open. Only the user's own processes can
// be seen, so nobody is found for a port a system service holds.
std::optional<PortHolder> processHoldingPort(const std::string& port);

// "порт P занят другой программой (PID 1234, minicom)", kind kErrorPortBusy.
Error portBusyError(const std::string& port, const std::optional<PortHolder>& holder);

// The error for a port the system refused to open, from the error number and
// the system's text for it. Access refused and busy are said in the words
// above; any other error keeps the system's text.
Error portOpenError(const std::string& port, int errorNumber, const std::string& systemText);

}  // namespace ts::driver
