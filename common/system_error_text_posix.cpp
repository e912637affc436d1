/*
 * Returns the standard library's message for the code as it stands.
 */
#include "common/system_error_text.h"

namespace ts {

std::string systemErrorText(const std::error_code& ec) { return ec.message(); }

}  // namespace ts
