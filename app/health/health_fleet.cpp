/*
 * Checks many registers on a small pool of threads. Each worker takes the next unclaimed index
 * from a shared atomic counter, then connects, checks and disconnects that register. It hands the
 * report to the listener under a mutex, so calls to the listener never overlap. checkFleet puts
 * each report at its config's index and counts progress inside that same locked call.
 */
#include "app/health/health_fleet.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "app/connection/connection_sequence.h"

namespace ts::app {

HealthReport checkTarget(const driver::Config& config, const WallClock& clock) {
    auto device = connectDevice(config);
    if (!device.ok()) return unreachableReport(device.error());
    HealthReport report = checkHealth(*device.value(), clock);
    (void)device.value()->Disconnect();  // the report is complete; a failed close changes nothing in it
    return report;
}

void checkFleetEach(const std::vector<driver::Config>& configs, size_t jobs, const WallClock& clock,
                    const FleetReport& onReport) {
    std::atomic<size_t> next{0};
    std::mutex reportMu;
    const auto work = [&] {
        // next++ gives each index to exactly one worker, and a worker stops once the counter
        // passes the end.
        for (size_t i = next++; i < configs.size(); i = next++) {
            HealthReport report = checkTarget(configs[i], clock);
            // The lock is taken only after the check, so a slow register holds up no other.
            std::lock_guard lock(reportMu);
            onReport(i, std::move(report));
        }
    };
    std::vector<std::thread> workers;
    // A jobs of 0 still starts one thread, never more threads than configs, and an empty list
    // starts none.
    const size_t count = std::min(std::max<size_t>(jobs, 1), configs.size());
    for (size_t i = 0; i < count; ++i) workers.emplace_back(work);
    for (auto& w : workers) w.join();
}

std::vector<HealthReport> checkFleet(const std::vector<driver::Config>& configs, size_t jobs, const WallClock& clock,
                                     const FleetProgress& progress) {
    std::vector<HealthReport> reports(configs.size());
    size_t done = 0;
    checkFleetEach(configs, jobs, clock, [&](size_t index, HealthReport report) {
        reports[index] = std::move(report);
        ++done;
        if (progress) progress(done, configs.size());
    });
    return reports;
}

}  // namespace ts::app
