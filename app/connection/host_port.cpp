/*
 * Wraps ts::splitHostPort with port parsing. An unsplittable text or a non-numeric port keeps port
 * 0, and an out-of-range number becomes -1, so checkPort refuses it; zero is allowed.
 */
#include "app/connection/host_port.h"

#include "common/text.h"

namespace ts::app {

Result<HostPort> splitHostPort(const std::string& text) {
    const auto split = ts::splitHostPort(text);
    if (!split) return HostPort{text, 0};
    int64_t port = 0;
    switch (parseInteger(split->port, port, kSigned)) {
        case NumberStatus::Invalid: return HostPort{split->host, 0};
        case NumberStatus::OutOfRange: port = -1; break;
        case NumberStatus::Ok: break;
    }
    if (Error err = checkPort(port, text, PortZero::Allowed)) return err;
    return HostPort{split->host, port};
}

}  // namespace ts::app
