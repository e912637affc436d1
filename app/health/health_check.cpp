// Reading what the health check judges: plain queries only, nothing written.
#include "app/health/health.h"

namespace ts::app {

HealthReadings readHealth(driver::Driver& device, const WallClock& clock) {
    HealthReadings r;
    r.version = device.GetVersion();
    // A register that does not even say who it is would only time out again.
    if (!r.version.ok()) return r;
    r.fn = device.GetFnStatus();
    r.shift = device.GetShiftStatus();
    r.clock = device.GetDateTime();
    r.now = clock();
    r.power = device.GetPowerStatus();
    return r;
}

HealthReport checkHealth(driver::Driver& device, const WallClock& clock, bool restartFoundOnConnect) {
    HealthReadings readings = readHealth(device, clock);
    readings.restartFoundOnConnect = restartFoundOnConnect;
    return judgeHealth(readings);
}

}  // namespace ts::app
