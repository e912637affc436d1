// The question a shift document's preview asks (do open-shift, close-shift,
// z-report without --yes): what will be done, on which register, with which
// cashier, and what the register's shift says of it.
#pragma once

#include <string>

#include "driver/driver.h"

namespace ts::cli {

enum class ShiftDocument { Opening, Closing };

// Reads the register's serial number and shift; a read that failed is a line
// of the text. `cashier` is the name that will be set; empty: the register
// keeps the one it has.
std::string shiftQuestion(driver::Driver& driver, ShiftDocument document, const std::string& cashier);

}  // namespace ts::cli
