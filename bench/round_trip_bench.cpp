// One sendCommand round trip over TCP to a running simulator, the same on
// every system: built in the release preset and in the Windows build, where it
// runs under Wine against the Linux simulator, so the two medians side by side
// give Wine's overhead on the device link.
//
// Given a file, it also measures the cost of recording the traffic: the same
// round trips through a second link whose trace goes to that file, taking
// turns with the plain link round by round so that the machine's moods fall
// on both alike, and the ratio of the two medians.
//
//   bench_round_trip HOST:PORT [ROUNDS [TRACE_FILE]]   (tallyscope-sim --listen 127.0.0.1:PORT)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/text.h"
#include "driver/config.h"
#include "driver/device_link.h"
#include "driver/trace/traffic_trace.h"

namespace {

double percentile(std::vector<double> micros, int percent) {
    std::sort(micros.begin(), micros.end());
    return micros[micros.size() * static_cast<size_t>(percent) / 100];
}

// One round trip's time in microseconds appended, or false with the error printed.
bool roundTrip(ts::driver::DeviceLink& link, std::vector<double>& micros) {
    const auto start = std::chrono::steady_clock::now();
    const auto answer = link.sendCommand("<GET DEV='?'/>");
    const auto end = std::chrono::steady_clock::now();
    if (!answer.ok()) {
        std::fprintf(stderr, "%s\n", answer.error().message().c_str());
        return false;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const auto target = argc > 1 ? ts::splitHostPort(argv[1]) : std::nullopt;
    if (!target) {
        std::fprintf(stderr, "usage: bench_round_trip HOST:PORT [ROUNDS [TRACE_FILE]]\n");
        return 2;
    }
    const int rounds = argc > 2 ? ts::decimalValue<int>(argv[2]).value_or(2000) : 2000;
    ts::driver::Config config;
    config.ConnectionType = ts::driver::kConnectionTcp;
    config.IPAddress = target->host;
    config.TCPPort = ts::decimalValue<int>(target->port).value_or(0);
    ts::driver::DeviceLink link(config);

    std::vector<double> micros;
    if (argc <= 3) {
        for (int i = 0; i < rounds; ++i) {
            if (!roundTrip(link, micros)) return 1;
        }
        std::printf("tcp round trip over %d rounds: median %.1f us, 90th percentile %.1f us\n", rounds,
                    percentile(micros, 50), percentile(micros, 90));
        return 0;
    }

    config.trace = std::make_shared<ts::driver::TrafficTrace>("bench_round_trip");
    if (ts::Error err = config.trace->recordToFile(argv[3])) {
        std::fprintf(stderr, "%s\n", err.message().c_str());
        return 1;
    }
    ts::driver::DeviceLink recorded(config);
    std::vector<double> recordedMicros;
    for (int i = 0; i < rounds; ++i) {
        if (!roundTrip(link, micros) || !roundTrip(recorded, recordedMicros)) return 1;
    }
    const double plain = percentile(micros, 50), traced = percentile(recordedMicros, 50);
    std::printf("tcp round trip over %zu rounds each: median %.1f us without a trace, %.1f us recording to %s; "
                "ratio %.3f (90th percentile %.1f / %.1f us)\n",
                micros.size(), plain, traced, argv[3], traced / plain, percentile(micros, 90),
                percentile(recordedMicros, 90));
    return 0;
}
