// A pseudo-terminal pair in raw mode, the serial port of the simulated
// register and of the tests that speak the link's bytes themselves.
#pragma once

#include <string>

#include "common/error.h"

namespace ts::sim {

struct PtyPair {
    int master = -1;
    // Held open so that the master stays readable while the driver closes and
    // reopens its side (its serial retry).
    int slaveKeeper = -1;
    std::string slavePath;  // what the driver opens as a serial port
};

// The caller closes both descriptors.
Result<PtyPair> openRawPty();

}  // namespace ts::sim
