/*
 * displayEnvironment takes a snapshot of the -platform argument and three environment variables.
 * missingDisplay walks the requested platform list from that snapshot, or xcb then wayland when
 * none is requested. It returns a message only when no listed platform can reach a display.
 * windowSystemFailure builds the message for a later connection failure from the same snapshot.
 * Both messages end with the shared kHint.
 */
#include "gui/window/display_check.h"

#include <cstdlib>
#include <string_view>
#include <vector>

namespace ts::gui {
namespace {

const char* const kHint = "запустите программу в графическом сеансе или через xvfb-run (xvfb-run tallyscope)";

// A variable that is set but empty counts as unset.
bool isSet(const std::optional<std::string>& v) { return v && !v->empty(); }

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable stays nullopt, which keeps it distinct from an empty value.
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// "wayland;xcb" → {"wayland", "xcb"}; "xcb:option=1" → {"xcb"}.
std::vector<std::string> platformNames(const std::string& platformList) {
    std::vector<std::string> names;
    size_t start = 0;
    // Using <= reads the last entry after the final ';', or the whole string when there is none.
    // An empty list yields one empty entry, which is dropped. For example, "wayland;xcb" gives
    // entries at 0–7 and 8–11, and then start becomes 12 and the loop ends.
    while (start <= platformList.size()) {
        const size_t end = std::min(platformList.find(';', start), platformList.size());
        const std::string entry = platformList.substr(start, end - start);
        const std::string name = entry.substr(0, entry.find(':'));
        if (!name.empty()) names.push_back(name);
        start = end + 1;
    }
    return names;
}

// A prefix match, so any platform name starting with "wayland" takes this branch.
bool isWayland(std::string_view name) { return name.rfind("wayland", 0) == 0; }

}  // namespace

DisplayEnvironment displayEnvironment(int argc, char** argv) {
    DisplayEnvironment env;
    // i + 1 < argc guarantees that a value follows the flag, and a later occurrence overwrites an
    // earlier one.
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "-platform" || a == "--platform") env.platformOption = argv[i + 1];
    }
    env.qpaPlatform = variable("QT_QPA_PLATFORM");
    env.display = variable("DISPLAY");
    env.waylandDisplay = variable("WAYLAND_DISPLAY");
    return env;
}

std::optional<std::string> missingDisplay(const DisplayEnvironment& env) {
#if defined(_WIN32) || defined(__APPLE__)
    (void)env;
    return std::nullopt;  // the window system is always there
#else
    // The command-line option wins over QT_QPA_PLATFORM whenever it is present, even if it is
    // empty.
    const std::string platformList = env.platformOption ? *env.platformOption : env.qpaPlatform.value_or("");
    std::vector<std::string> names = platformNames(platformList);
    const bool chosen = !names.empty();
    if (!chosen) names = {"xcb", "wayland"};  // Qt's own choice among the two
    // The first platform that can work ends the check with no message. Only when every listed
    // platform fails does control reach the messages below.
    for (const std::string& name : names) {
        if (name == "xcb") {
            if (isSet(env.display)) return std::nullopt;
        } else if (isWayland(name)) {
            // Named on purpose, Wayland finds its default socket by itself.
            if (chosen || isSet(env.waylandDisplay)) return std::nullopt;
        } else {
            return std::nullopt;  // offscreen, minimal, vnc, eglfs, linuxfb: no display to name
        }
    }
    // With no explicit choice both X11 and Wayland were tried, so the message names both
    // variables.
    if (!chosen) {
        return "нет дисплея X11/Wayland: переменные DISPLAY и WAYLAND_DISPLAY не заданы; " + std::string(kHint);
    }
    return "нет дисплея X11: переменная DISPLAY не задана; " + std::string(kHint);
#endif
}

std::string windowSystemFailure(const DisplayEnvironment& env) {
    std::string tried;
    if (isSet(env.display)) tried += "DISPLAY=" + *env.display;
    // The comma separator appears only when DISPLAY was already added.
    if (isSet(env.waylandDisplay)) tried += std::string(tried.empty() ? "" : ", ") + "WAYLAND_DISPLAY=" + *env.waylandDisplay;
    return "не удалось подключиться к оконной системе" + (tried.empty() ? std::string() : " (" + tried + ")") +
           ": проверьте, что дисплей запущен, или " + kHint;
}

}  // namespace ts::gui
