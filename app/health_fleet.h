// The health check over many registers: each one connected, checked and
// disconnected on its own, a limited number at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "app/health.h"
#include "driver/config.h"

namespace ts::app {

// Connects, checks and disconnects; a register that cannot be reached gives
// unreachableReport.
HealthReport checkTarget(const driver::Config& config, const WallClock& clock);

// Hears each finished register: how many are done of how many. Calls come
// one at a time, from the checking threads.
using FleetProgress = std::function<void(size_t done, size_t total)>;

// checkTarget for every config, up to `jobs` at once (at least one); the
// reports come back in the order of `configs`.
std::vector<HealthReport> checkFleet(const std::vector<driver::Config>& configs, size_t jobs, const WallClock& clock,
                                     const FleetProgress& progress = {});

}  // namespace ts::app
