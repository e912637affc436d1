// The steps of the OFD road check, each judging what was read into one row;
// checkOfdRoad (ofd_check.cpp) reads and calls them in the road's order.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "app/ofd/ofd_check.h"
#include "driver/records.h"
#include "settings/time_logic.h"

namespace ts::app::road {

inline constexpr const char* kClientExternal = "1";
inline constexpr const char* kClientBuiltIn = "0";

// A row of `step` with its title.
RoadRow row(RoadStep step, std::string figure, RoadLevel level, std::string text);
// An IP address rather than a name.
bool isAddress(const std::string& host);
// "5 с": a time-out as the sentences name it.
std::string secondsText(std::chrono::milliseconds ms);

// Read from the register (ofd_check_steps.cpp).
RoadRow registerRow(const Result<driver::FnStatus>& fn, std::chrono::sys_days today);
RoadRow unsentRow(const Result<driver::OfdExchangeStatus>& status, const Result<driver::FnStatus>& fn,
                  std::chrono::sys_days today);
// Sets `waitsForRelay` when documents wait in the external mode.
RoadRow settingsRow(const Result<driver::OfdSettings>& settings, int64_t unsent, bool& waitsForRelay);
RoadRow lanRow(const Result<driver::OfdSettings>& settings, const Result<driver::LanSettings>& lan);
RoadRow clockRow(const Result<driver::DateTime>& clock, settings::WallTime now);

// From this computer (ofd_check_remote.cpp).
RoadRow ofdRow(const Result<driver::OfdSettings>& settings, const Result<driver::FnStatus>& fn,
               const OfdCheckOptions& options, HostResolver& resolver);
RoadRow oismRow(const Result<driver::RegData>& registration, const Result<driver::OismSettings>& oism,
                const OfdCheckOptions& options, HostResolver& resolver);

}  // namespace ts::app::road
