/*
 * Converts between time_t and calendar fields with the thread-safe call each system offers, and
 * derives the local UTC offset from them.
 */
#include "common/local_time.h"

namespace ts {

std::tm localFields(std::time_t t) {
    std::tm fields{};
#ifdef _WIN32
    localtime_s(&fields, &t);
#else
    localtime_r(&t, &fields);
#endif
    return fields;
}

std::tm utcFields(std::time_t t) {
    std::tm fields{};
#ifdef _WIN32
    gmtime_s(&fields, &t);
#else
    gmtime_r(&t, &fields);
#endif
    return fields;
}

std::time_t fromUtcFields(std::tm& fields) {
#ifdef _WIN32
    return _mkgmtime(&fields);
#else
    return timegm(&fields);
#endif
}

long utcOffsetSeconds(std::time_t t) {
#ifdef _WIN32
    // Windows' struct tm has no offset: read local fields back as if UTC.
    std::tm local = localFields(t);
    // Local fields read back as UTC give an instant shifted by the offset: at UTC+3 the result is
    // t plus 10800, so the difference is the offset.
    return static_cast<long>(fromUtcFields(local) - t);
#else
    return localFields(t).tm_gmtoff;
#endif
}

std::string localTimeNow(const char* layout) {
    const std::tm local = localFields(std::time(nullptr));
    char text[64];
    // strftime returns 0 when the text does not fit in 64 bytes, which gives an empty string.
    const size_t size = std::strftime(text, sizeof text, layout, &local);
    return std::string(text, size);
}

}  // namespace ts
