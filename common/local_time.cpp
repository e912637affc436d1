#include "common/local_time.h"

#include <ctime>

namespace ts {

std::string localTimeNow(const char* layout) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[64];
    const size_t size = std::strftime(text, sizeof text, layout, &local);
    return std::string(text, size);
}

}  // namespace ts
