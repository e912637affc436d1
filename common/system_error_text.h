// The system's words for an error code, in UTF-8. On Windows the standard
// library and asio ask for them in the ANSI code page (cp1251 on a Russian
// system), which would break every message they went into; this asks for
// UTF-16 and converts.
#pragma once

#include <string>
#include <system_error>

namespace ts {

std::string systemErrorText(const std::error_code& ec);

}  // namespace ts
