// A busy shop on a flaky register: 200 steps of shift openings, shift
// closings and re-registrations, each meeting a random fault, with a
// cashier selling in between. The engineer's loop follows what the program
// says, as the command line's exit codes do: made (0) — next step; not made
// (1) — try again; unknown (5) — stop and look at the register. At the end
// the FN's documents are counted against the program's claims.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <random>

#include "app/tests/fiscal/fiscal_bench.h"
#include "app/tests/fiscal/fiscal_cases.h"

namespace ts::app {
namespace {

using namespace testcases;

constexpr int kSteps = 200;
constexpr int kMostTries = 3;
constexpr unsigned kSeed = 20261217;

// Faults drawn for a step; none for about half of the tries.
const Fault kShopFaults[] = {
    Fault::None,         Fault::None,           Fault::None,           Fault::None,
    Fault::None,         Fault::None,           Fault::None,           Fault::None,
    Fault::None,         Fault::None,           Fault::None,           Fault::None,
    Fault::Refused,      Fault::OkButNothing,   Fault::LostAfter,      Fault::LostBefore,
    Fault::CutAfterDocument, Fault::CutRefusal, Fault::DoneThenError,  Fault::LateExecution,
    Fault::NoLastBefore, Fault::NoLastAfter,    Fault::UnreadableAfter, Fault::CashierThenRefused,
    Fault::CashierThenDone, Fault::CashierKeepsSelling,
};

bool needsOpenShift(Fault f) {
    return f == Fault::CashierThenRefused || f == Fault::CashierThenDone || f == Fault::CashierKeepsSelling;
}

int exitCodeOf(const Seen& done) {
    if (done.made) return 0;
    return done.failure && done.failure->Uncertain ? 5 : 1;
}

TEST(FiscalChaos, TheFnHoldsExactlyWhatTheProgramClaimed) {
    TcpBench bench(500);
    std::mt19937 random(kSeed);
    registered(bench.dev(), bench.reg());
    const int64_t firstNumber = bench.reg().state().fn.lastFd + 1;

    // Operations in operations()' order: the shift ones and re-registration.
    const Operation& opening = operations()[4];
    const Operation& closing = operations()[5];
    const Operation& reregistration = operations()[1];

    int faultsInjected = 0, claimsMade = 0, uncertain = 0, uncertainMade = 0, retries = 0, receipts = 0;
    std::map<int64_t, int> claimedNumbers;  // document number → how many times claimed
    for (int step = 0; step < kSteps; ++step) {
        const bool shiftOpen = bench.reg().state().shift.open;
        if (shiftOpen && random() % 3 == 0) {
            cashierReceipt(bench.reg());
            ++receipts;
        }
        const Operation& op = shiftOpen ? closing : (random() % 5 == 0 ? reregistration : opening);
        SCOPED_TRACE("step " + std::to_string(step) + ": " + op.name);
        const sim::RegisterState before = bench.reg().state();
        for (int attempt = 1; attempt <= kMostTries; ++attempt) {
            Fault fault = kShopFaults[random() % std::size(kShopFaults)];
            if (needsOpenShift(fault) && !shiftOpen) fault = Fault::None;
            if (fault != Fault::None) ++faultsInjected;
            const sim::RegisterState tryBefore = bench.reg().state();
            bench.provoke(fault, op.info().commandStart);
            const Seen done = op.run(bench.dev());
            bench.calm();
            const auto made = newDocumentsOfType(tryBefore, bench.reg().state(), op.info().documentType);
            const int code = exitCodeOf(done);
            if (code == 0) {
                ++claimsMade;
                ++claimedNumbers[std::stoll(done.fd)];
                ASSERT_EQ(made.size(), 1u) << "claimed made, the FN disagrees";
                EXPECT_EQ(done.fd, std::to_string(made[0].number));
                break;
            }
            if (code == 5) {
                ++uncertain;
                uncertainMade += static_cast<int>(made.size());
                break;  // the engineer looks at the register instead of trying again
            }
            ASSERT_TRUE(made.empty()) << "claimed not made, the FN holds " << made.size() << ": "
                                      << done.failure->Err.message();
            if (attempt < kMostTries) ++retries;
        }
        // One step, one document at most, however many tries it took.
        EXPECT_LE(newDocumentsOfType(before, bench.reg().state(), op.info().documentType).size(), 1u);
    }

    int documentsMade = 0;
    for (const sim::ArchiveDocument& doc : bench.reg().state().archive) {
        if (doc.number >= firstNumber && doc.type != 3) ++documentsMade;
    }
    for (const auto& [number, times] : claimedNumbers) EXPECT_EQ(times, 1) << "document № " << number;
    EXPECT_EQ(documentsMade, claimsMade + uncertainMade);
    std::cout << "steps " << kSteps << ", faults injected " << faultsInjected << ", retries " << retries
              << ", cashier receipts " << receipts << ", documents made " << documentsMade << ", claims made "
              << claimsMade << ", unknown " << uncertain << " (of them made " << uncertainMade << ")" << std::endl;
}

}  // namespace
}  // namespace ts::app
