// A register that has been in service for a while: its FN's archive made in
// one go, for exporting and reading documents at scale.
#pragma once

#include <cstdint>

#include "sim/register_core.h"

namespace ts::sim {

// Puts a fresh FN (same serial number) in and fills its archive with `count`
// documents of a shop's working days: the registration first, then shifts —
// opening, receipts of sale and return paid in cash, electronically and now
// and then by prepayment, credit or other means, a correction receipt from
// time to time, closing — by cashiers taking the days in turn (the cashier
// setting ends as the last day's). The FN's last document number becomes
// `count`; the last shift may stay open; the OFD has confirmed all but the
// last few documents. The same count gives the same documents, byte for byte.
void generateArchive(Device& device, int64_t count);

}  // namespace ts::sim
