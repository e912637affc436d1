// The commands that are not safe to send twice: the link gives none of them a
// second attempt, whatever became of the first (device_link.h).
#pragma once

#include <string>

namespace ts::driver {

// Commands that make or change a fiscal document (registration and
// re-registration, closing the archive and the MGM reset, the Z report,
// opening and closing a shift, every step of a receipt), and those a second
// time would do harm: the steps of a read of the OFD message but its block
// reads (a second BEGIN finds the read open, a second END finds none), loading
// the OFD's receipt (it takes a document off the FN's queue), flash writes (a
// block is appended to the image) and device jobs (a second restart finds the
// register down). Known by the element, its first attribute and that
// attribute's value, in any letter case and either quote, as the register
// reads them, so a command typed by hand is known as well.
bool sentOnlyOnce(const std::string& command);

}  // namespace ts::driver
