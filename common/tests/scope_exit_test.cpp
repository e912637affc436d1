/*
 * Checks that ScopeExit runs its action on every way out of a scope, later ones first, and that
 * release cancels it: the early return gives 1 then 2, and the released one leaves 0 then 1.
 */
#include "common/scope_exit.h"

#include <gtest/gtest.h>

#include <vector>

namespace ts {
namespace {

TEST(ScopeExit, RunsOnEveryWayOutUnlessReleased) {
    std::vector<int> ran;
    const auto leave = [&](bool early, bool keep) {
        ScopeExit second([&] { ran.push_back(2); });
        const ScopeExit first([&] { ran.push_back(1); });
        if (keep) second.release();
        if (early) return;
        ran.push_back(0);
    };
    leave(true, false);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));  // in reverse order of creation
    ran.clear();
    leave(false, true);
    EXPECT_EQ(ran, (std::vector<int>{0, 1}));
}

}  // namespace
}  // namespace ts
