// Reading all service settings (the 13 queries of the service tab's read)
// through the driver against the simulated register, next to the same 13
// commands sent by the plainest raw client, in the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "common/text.h"
#include "driver/orvek_driver.h"
#include "sim/link_faults.h"

namespace {

using Clock = std::chrono::steady_clock;

// The raw client's 13 commands, in the same order as readThroughDriver's 13 calls, so each round
// compares the same register traffic; the "13" in the printed line must match this list.
const std::vector<std::string> kCommands{
    "<GET DATE='?' TIME='?'/>", "<GET OFD='?'/>", "<GET OISM='?'/>",      "<GET LAN='?'/>",
    "<GET PRINTER='?'/>",       "<GET CD='?'/>",  "<OPTION/>",            "<GET TIMEZONE='?'/>",
    "<GET REG='?'/>",           "<GET HEADER='1'/>", "<GET HEADER='2'/>", "<GET HEADER='3'/>",
    "<GET HEADER='4'/>",
};

bool readThroughDriver(ts::driver::OrvekDriver& d) {
    // && short-circuits, so after the first failed query the remaining ones are not sent and the
    // result is false.
    bool ok = d.GetDateTime().ok() && d.GetOfdSettings().ok() && d.GetOismSettings().ok() &&
              d.GetLanSettings().ok() && d.GetPrinterSettings().ok() && d.GetMoneyDrawerSettings().ok() &&
              d.GetOptions().ok() && d.GetTimezone().ok() && d.GetRegistrationData().ok();
    // Headers 1 to 4 match the four HEADER commands; once ok is false, GetHeader is not called
    // again.
    for (int h = 1; h <= 4; ++h) ok = ok && d.GetHeader(h).ok();
    return ok;
}

// Takes a copy so sorting leaves the caller's series in order; for an even count it returns the
// upper middle value, e.g. 4 samples give index 2, the third smallest.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // The first argument sets the rounds; text that decimalValue cannot read falls back to 300.
    const int rounds = argc > 1 ? ts::decimalValue<int>(argv[1]).value_or(300) : 300;
    bench::LoopbackRegister server;
    if (!server.start()) return 1;
    ts::driver::OrvekDriver driver(server.config());

    std::vector<double> viaDriver, raw;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        // Any failed read ends the run with status 1 before printing, so a printed ratio comes
        // only from rounds where every exchange succeeded.
        if (!readThroughDriver(driver)) return 1;
        const auto t1 = Clock::now();
        for (const auto& c : kCommands)
            if (!bench::rawExchange(server.port(), c)) return 1;
        const auto t2 = Clock::now();
        // Each round's two spans are kept in milliseconds as doubles, driver first, raw second.
        viaDriver.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        raw.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    // The ratio is driver over raw: e.g. medians of 2.6 ms and 2.0 ms print 1.300, just at the
    // target.
    const double d = median(viaDriver), r = median(raw);
    std::printf("read of all settings: driver median %.3f ms, 13 raw round trips median %.3f ms, ratio %.3f "
                "(target <= 1.3)\n", d, r, d / r);
    return 0;
}
