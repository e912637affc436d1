// Splitting a typed server text ("host:8080", "[::1]:21") into host and port.
#pragma once

#include <cstdint>
#include <string>

#include "common/error.h"

namespace ts::app {

struct HostPort {
    std::string host;
    int64_t port = 0;
};

// At the last ":"; a bracketed host loses its brackets. A text that cannot be
// split (no ":", or more than one ":" outside brackets) is the whole host with
// port 0; a port that is not a decimal integer reads as 0 (no port). A number
// outside 0–65535 is refused with the text in the message.
Result<HostPort> splitHostPort(const std::string& text);

}  // namespace ts::app
