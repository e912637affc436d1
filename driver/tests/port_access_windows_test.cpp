// Windows lets one program at a time open a serial port and tells the next
// one "access denied": that is the port being busy, not a missing right.
#include <windows.h>

#include <gtest/gtest.h>

#include "driver/port_access.h"

namespace ts::driver {
namespace {

TEST(PortAccessWindows, AccessDeniedIsABusyPort) {
    const Error busy = portOpenError("COM3", ERROR_ACCESS_DENIED, "Access is denied.");
    EXPECT_TRUE(busy.is(kErrorPortBusy));
    EXPECT_EQ(busy.message(), "порт COM3 занят другой программой");

    // Windows keeps no lock files and does not say who holds a port.
    EXPECT_FALSE(lockFileHolder("COM3", kSerialLockDir));

    const Error missing = portOpenError("COM9", ERROR_FILE_NOT_FOUND, "Не удается найти указанный файл.");
    EXPECT_FALSE(missing.is(kErrorPortBusy));
    EXPECT_EQ(missing.message(), "open COM9: Не удается найти указанный файл.");
}

}  // namespace
}  // namespace ts::driver
