// The computer's local time, now, as text.
#pragma once

#include <string>

namespace ts {

// Now in local time, laid out by strftime's `layout` ("%Y%m%d-%H%M%S").
std::string localTimeNow(const char* layout);

}  // namespace ts
