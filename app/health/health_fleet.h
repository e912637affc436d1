// The health check over many registers: each one connected, checked and
// disconnected on its own, a limited number at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "app/health/health.h"
#include "driver/config.h"

namespace ts::app {

// Connects, checks and disconnects; a register that cannot be reached gives
// unreachableReport.
HealthReport checkTarget(const driver::Config& config, const WallClock& clock);

// Hears each finished register: how many are done of how many. Calls come
// one at a time, from the checking threads.
using FleetProgress = std::function<void(size_t done, size_t total)>;

// Hears each register as soon as it is checked: its place in `configs` and
// its report, which the listener may keep or let go. Calls come one at a
// time, from the checking threads, in the order the registers finish.
using FleetReport = std::function<void(size_t index, HealthReport report)>;

// checkTarget for every config, up to `jobs` at once (at least one). A slow
// register holds only its own thread: the others are reported meanwhile.
void checkFleetEach(const std::vector<driver::Config>& configs, size_t jobs, const WallClock& clock,
                    const FleetReport& onReport);

// checkFleetEach, with the reports kept and handed back in the order of `configs`.
std::vector<HealthReport> checkFleet(const std::vector<driver::Config>& configs, size_t jobs, const WallClock& clock,
                                     const FleetProgress& progress = {});

}  // namespace ts::app
