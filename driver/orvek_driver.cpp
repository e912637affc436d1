/*
 * Sends driver log lines to the Config's logger, or drops them.
 */
#include "driver/orvek_driver.h"

namespace ts::driver {

void OrvekDriver::log(const std::string& line) const {
    if (config().logger) config().logger(line);
}

}  // namespace ts::driver
