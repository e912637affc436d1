#include "common/local_time.h"

namespace ts {

std::tm toLocalTm(std::time_t moment) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &moment);
#else
    localtime_r(&moment, &local);
#endif
    return local;
}

std::tm toUtcTm(std::time_t moment) {
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &moment);
#else
    gmtime_r(&moment, &utc);
#endif
    return utc;
}

std::time_t fromUtcTm(std::tm& tm) {
#ifdef _WIN32
    return _mkgmtime(&tm);
#else
    return timegm(&tm);
#endif
}

std::string localTimeNow(const char* layout) {
    const std::tm local = toLocalTm(std::time(nullptr));
    char text[64];
    const size_t size = std::strftime(text, sizeof text, layout, &local);
    return std::string(text, size);
}

}  // namespace ts
