// Device link figures: one sendCommand round trip over loopback TCP against
// the simulated register next to a minimal blocking-socket client doing the
// same exchange, and the reader's CPU time per answer byte on the serial path.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "common/text.h"
#include "driver/device_link.h"
#include "sim/link_faults.h"
#include "sim/pty_server.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kCommand = "<GET DEV='?'/>";

// Takes the vector by value so sorting leaves the caller's samples alone; with an even count it
// picks the upper middle, e.g. index 2 of 4.
double medianMicros(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Counts only this thread's CPU time, so time spent blocked waiting on the pseudo-terminal does
// not add to the figure.
double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Gives the same fixed answer to every command: 19 bytes of opening tag, 2000 letters and a 6-byte
// closing tag.
class BigAnswer : public ts::sim::CommandHandler {
public:
    std::string handle(const std::string&) override {
        return "<ANS LENGTH='1000'>" + std::string(2000, 'A') + "</ANS>";
    }
};

}  // namespace

int main(int argc, char** argv) {
    // A missing or unreadable count falls back to 2000 rounds.
    const int rounds = argc > 1 ? ts::decimalValue<int>(argv[1]).value_or(2000) : 2000;
    bench::LoopbackRegister server;
    if (!server.start()) return 1;
    ts::driver::DeviceLink link(server.config());

    std::vector<double> driverTimes, rawTimes;
    for (int i = 0; i < rounds; ++i) {
        // Alternate so both see the same machine load.
        auto t0 = Clock::now();
        if (!link.sendCommand(kCommand).ok()) return 1;
        auto t1 = Clock::now();
        if (!bench::rawExchange(server.port(), kCommand)) return 1;
        auto t2 = Clock::now();
        // Each round's two times go in as microseconds, so one slow round moves neither median
        // much.
        driverTimes.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        rawTimes.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    const double d = medianMicros(driverTimes), r = medianMicros(rawTimes);
    std::printf("tcp round trip: driver median %.1f us, raw socket median %.1f us, ratio %.3f (target <= 1.10)\n",
                d, r, d / r);

    BigAnswer big;
    // Shares the loopback register's fault settings, which nothing here changes.
    ts::sim::PtyServer pty(big, server.faults());
    if (pty.start()) return 1;
    ts::driver::Config serial;
    serial.ConnectionType = ts::driver::kConnectionSerial;
    serial.ComName = pty.slavePath();
    ts::driver::DeviceLink serialLink(serial);
    size_t bytes = 0;
    const double c0 = threadCpuSeconds();
    for (int i = 0; i < 200; ++i) {
        auto answer = serialLink.sendCommand("<Do OFD='READ' OFFSET='0' LENGTH='1000'/>");
        if (!answer.ok()) return 1;
        bytes += answer.value().size() + 2;  // plus ETX and the check byte
    }
    const double cpu = threadCpuSeconds() - c0;
    // Total thread CPU over total bytes: e.g. 0.4 s over 400000 bytes prints 1.000 us per byte.
    std::printf("serial reader: %.3f us CPU per answer byte over %zu bytes (target < 10 us)\n",
                cpu * 1e6 / static_cast<double>(bytes), bytes);
    return 0;
}
