/*
 * Lists the serial port names of this machine. On Linux these come from sysfs tty entries; on
 * Windows they come from the registry's serial-port map.
 */
#include "gui/connection/serial_ports.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace ts::gui {

std::vector<std::string> listSerialPortsIn(const std::string& sysClassTty) {
    namespace fs = std::filesystem;
    std::vector<std::string> ports;
    std::error_code ec;
    // An error opening or advancing the folder ends the loop and returns what was gathered so far,
    // so a missing folder gives an empty list.
    for (fs::directory_iterator it(sysClassTty, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code linkEc;
        // The error is kept apart in linkEc, so a failed check skips only this entry instead of
        // stopping the scan.
        if (fs::exists(it->path() / "device", linkEc)) ports.push_back("/dev/" + it->path().filename().string());
    }
    return ports;
}

std::vector<std::string> listSerialPorts() {
#ifdef _WIN32
    std::vector<std::string> ports;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return ports;
    }
    // Values are enumerated by index until RegEnumValueA fails, which covers both the end of the
    // map and a value larger than the 256-byte buffers.
    for (DWORD i = 0;; ++i) {
        char name[256], value[256];
        DWORD nameLen = sizeof name, valueLen = sizeof value, type = 0;
        if (RegEnumValueA(key, i, name, &nameLen, nullptr, &type, reinterpret_cast<BYTE*>(value), &valueLen) !=
            ERROR_SUCCESS) {
            break;
        }
        // Only string values are kept; strnlen bounds the copy to the bytes returned, since
        // registry data need not end in a NUL.
        if (type == REG_SZ) ports.emplace_back(value, strnlen(value, valueLen));
    }
    RegCloseKey(key);
    return ports;
#else
    return listSerialPortsIn("/sys/class/tty");
#endif
}

}  // namespace ts::gui
