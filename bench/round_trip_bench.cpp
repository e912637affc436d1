// One sendCommand round trip over TCP to a running simulator, the same on
// every system: built in the release preset and in the Windows build, where it
// runs under Wine against the Linux simulator, so the two medians side by side
// give Wine's overhead on the device link.
//
//   bench_round_trip HOST:PORT [ROUNDS]     (tallyscope-sim --listen 127.0.0.1:PORT)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/text.h"
#include "driver/config.h"
#include "driver/device_link.h"

int main(int argc, char** argv) {
    const auto target = argc > 1 ? ts::splitHostPort(argv[1]) : std::nullopt;
    if (!target) {
        std::fprintf(stderr, "usage: bench_round_trip HOST:PORT [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? ts::decimalValue<int>(argv[2]).value_or(2000) : 2000;
    ts::driver::Config config;
    config.ConnectionType = ts::driver::kConnectionTcp;
    config.IPAddress = target->host;
    config.TCPPort = ts::decimalValue<int>(target->port).value_or(0);
    ts::driver::DeviceLink link(config);

    std::vector<double> micros;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const auto answer = link.sendCommand("<GET DEV='?'/>");
        const auto end = std::chrono::steady_clock::now();
        if (!answer.ok()) {
            std::fprintf(stderr, "%s\n", answer.error().message().c_str());
            return 1;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(micros.begin(), micros.end());
    std::printf("tcp round trip over %d rounds: median %.1f us, 90th percentile %.1f us\n", rounds,
                micros[micros.size() / 2], micros[micros.size() * 9 / 10]);
    return 0;
}
