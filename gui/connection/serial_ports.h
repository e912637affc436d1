// The serial ports present on this machine.
#pragma once

#include <string>
#include <vector>

namespace ts::gui {

// Linux: /dev/<name> for every /sys/class/tty entry backed by a device
// (virtual terminals and pseudo-terminals have none). Windows: the COM names
// of the system's serial-port map. Unsorted; empty when nothing can be read.
std::vector<std::string> listSerialPorts();

// The Linux rule on a given sysfs folder (tests use a made-up one).
std::vector<std::string> listSerialPortsIn(const std::string& sysClassTty);

}  // namespace ts::gui
