// Whether the window system the program is about to use can be reached. On
// Linux and the BSDs the X11 and Wayland platforms need a display named in
// the environment; without one Qt would stop the program with an abort and a
// message about reinstalling it, so the program says what is missing instead.
#pragma once

#include <optional>
#include <string>

namespace ts::gui {

// What chooses the platform and its display.
struct DisplayEnvironment {
    std::optional<std::string> platformOption;  // the value of -platform on the command line
    std::optional<std::string> qpaPlatform;     // $QT_QPA_PLATFORM
    std::optional<std::string> display;         // $DISPLAY
    std::optional<std::string> waylandDisplay;  // $WAYLAND_DISPLAY
};

// The process's own: its arguments and environment.
DisplayEnvironment displayEnvironment(int argc, char** argv);

// The complete message when no platform the program may use has its display;
// nothing when one has, or when the platform needs none (offscreen, vnc, …).
std::optional<std::string> missingDisplay(const DisplayEnvironment& env);

// The message when the window system could not be opened after all (a
// display named but not running), naming the display tried. Qt's own lines
// before it say why; its advice to reinstall the program is not repeated.
std::string windowSystemFailure(const DisplayEnvironment& env);

}  // namespace ts::gui
