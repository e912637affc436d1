/*
 * Converts money between decimal rouble text and whole kopecks in both directions.
 */
#include "sim/register_core.h"

#include <cstdio>

#include "common/text.h"

namespace ts::sim {

// "12.5" gives whole "12" and fraction "50", so 1250; "12." gives 1200. ".5", "-1", more than two
// decimals or more than 12 whole digits give nullopt.
std::optional<int64_t> parseKopecks(const std::string& text) {
    const size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    if (whole.empty() || whole.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    if (fraction.size() > 2 || fraction.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    if (whole.size() > 12) return std::nullopt;
    fraction.resize(2, '0');
    return *decimalValue(whole) * 100 + *decimalValue(fraction);
}

std::string formatKopecks(int64_t kopecks) {
    char buf[32];
    // The sign is printed separately from the magnitude, so -5 gives "-0.05".
    const int64_t a = kopecks < 0 ? -kopecks : kopecks;
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", kopecks < 0 ? "-" : "", static_cast<long long>(a / 100),
                  static_cast<long long>(a % 100));
    return buf;
}

}  // namespace ts::sim
