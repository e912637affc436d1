/*
 * Builds a driver Config from a saved profile with Timeout kDefaultTimeoutMs, copying either the
 * network fields (nonzero type) or the serial fields, narrowed to int32 by static_cast.
 */
#include "app/connection/profile_config.h"

namespace ts::app {

driver::Config configFromProfile(const ConnectionProfile& profile) {
    driver::Config config;
    config.Timeout = driver::kDefaultTimeoutMs;
    config.ConnectionType = static_cast<int32_t>(profile.ConnectionType);
    if (profile.ConnectionType != 0) {
        config.IPAddress = profile.IPAddress;
        config.TCPPort = static_cast<int32_t>(profile.TCPPort);
    } else {
        config.ComName = profile.ComName;
        config.BaudRate = static_cast<int32_t>(profile.BaudRate);
    }
    return config;
}

}  // namespace ts::app
