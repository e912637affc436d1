// The device error table and the error built from an error answer.
#pragma once

#include <string>

#include "common/error.h"
#include "driver/records.h"

namespace ts::driver {

// The message of a device or storage error code, compared as text ("7" but not
// "07"); nullptr when the table has no such code.
const char* deviceErrorMessage(const std::string& code);

// The error for an answer recognised as a device error.
Error parseError(const Bytes& answer);

}  // namespace ts::driver
