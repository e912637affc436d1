/*
 * Splits "host:port"; text that does not split is all host, and an unreadable port gives 0.
 */
#include "app/host_port.h"

#include "common/text.h"

namespace ts::app {

HostPort splitHostPort(const std::string& text) {
    const auto split = ts::splitHostPort(text);
    if (!split) return {text, 0};
    return {split->host, decimalValue(split->port, kSigned).value_or(0)};
}

}  // namespace ts::app
