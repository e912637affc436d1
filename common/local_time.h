// The computer's local time, and the calendar conversions of a time_t: the one
// place that calls the platform's localtime/gmtime/timegm.
#pragma once

#include <ctime>
#include <string>

namespace ts {

// A moment as the computer's local calendar time (time zone and summer time
// as the system says).
std::tm toLocalTm(std::time_t moment);

// A moment as UTC calendar time.
std::tm toUtcTm(std::time_t moment);

// The moment of a calendar time read as UTC (the inverse of toUtcTm). Fields
// out of their range are normalised in `tm` itself: the 32nd of January
// becomes the 1st of February.
std::time_t fromUtcTm(std::tm& tm);

// Now in local time, laid out by strftime's `layout` ("%Y%m%d-%H%M%S").
std::string localTimeNow(const char* layout);

}  // namespace ts
