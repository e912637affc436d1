// Connecting through a saved profile.
#pragma once

#include "app/connection/connection_profiles.h"
#include "driver/config.h"

namespace ts::app {

// The profile's connection type with its address and port (network) or its
// port name and baud rate (type 0); Timeout 3000.
driver::Config configFromProfile(const ConnectionProfile& profile);

}  // namespace ts::app
