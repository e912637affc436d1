// A small archive of every usual kind of document, for the tests of the FN
// archive export in the application layer and on the command line.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "sim/register.h"

namespace ts::testsupport {

// The register's FN after makeSmallArchive: its serial and last document.
inline constexpr const char* kSmallArchiveFn = "7281440500123456";
inline constexpr int64_t kSmallArchiveSize = 6;

// Cashier Иванова; "старший" (the CSV separator and a quote in a name).
// 1 registration, 2 shift opened, 3 a sale paid 500,00 cash and 1000,50 by
// card, 4 a refund of 200,00 cash, 5 a correction of 300,00 by card, 6 shift
// closed.
Error makeSmallArchive(sim::SimRegister& reg);

}  // namespace ts::testsupport
