// The computer's clock as calendar fields: local time and UTC, the one place
// that knows each system's calls for them.
#pragma once

#include <ctime>
#include <string>

namespace ts {

// `t` as the computer's local time.
std::tm localFields(std::time_t t);
// `t` as UTC.
std::tm utcFields(std::time_t t);
// The instant of UTC calendar fields (timegm); normalises `fields` in place
// (a 13th month becomes January of the next year) as timegm does.
std::time_t fromUtcFields(std::tm& fields);
// How far local time is ahead of UTC at `t`, in seconds (negative west of
// Greenwich).
long utcOffsetSeconds(std::time_t t);

// Now in local time, laid out by strftime's `layout` ("%Y%m%d-%H%M%S").
std::string localTimeNow(const char* layout);

}  // namespace ts
