#include "app/host_port.h"

#include <charconv>

namespace ts::app {
namespace {

int64_t decimalOrZero(const std::string& s) {
    if (s.empty()) return 0;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (*first == '+') ++first;
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last ? value : 0;
}

}  // namespace

HostPort splitHostPort(const std::string& text) {
    if (text.empty()) return {};
    const HostPort whole{text, 0};
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) return whole;
    std::string host = text.substr(0, colon);
    if (!host.empty() && host.front() == '[') {
        // "[host]:port": the brackets must close right before the colon, and
        // nothing else may be bracketed.
        const auto close = host.find(']');
        if (close != host.size() - 1) return whole;
        host = host.substr(1, host.size() - 2);
        if (host.find_first_of("[]") != std::string::npos) return whole;
    } else if (host.find(':') != std::string::npos || host.find_first_of("[]") != std::string::npos) {
        return whole;
    }
    const std::string port = text.substr(colon + 1);
    if (port.find_first_of("[]") != std::string::npos) return whole;
    return {host, decimalOrZero(port)};
}

}  // namespace ts::app
