/*
 * Fills %s, %d and %v in order from already-formatted value strings, and turns %% into a percent
 * sign.
 */
#include "gui/log_format.h"

namespace ts::gui {

std::string formatLogMessage(std::string_view format, const std::vector<std::string>& values) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        // A % at the very end of the format has no verb and is copied as it is.
        if (c != '%' || i + 1 == format.size()) {
            out += c;
            continue;
        }
        const char verb = format[i + 1];
        if (verb == '%') {
            out += '%';
        } else if ((verb == 's' || verb == 'd' || verb == 'v') && next < values.size()) {
            out += values[next++];
        } else {
            // An unknown verb or a missing value keeps both characters, so "a %d b" with no values
            // stays unchanged.
            out += c;
            out += verb;
        }
        ++i;
    }
    return out;
}

}  // namespace ts::gui
