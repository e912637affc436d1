// Where a file the window saves goes: proposed by name in the reports'
// folder, chosen in the save dialog, and a file already there replaced only
// when the engineer says so.
#pragma once

#include <optional>
#include <string>

namespace ts::gui {

class Dialogs;

// `name` in the reports' folder (the name alone when there is none).
std::string proposedSavePath(const std::string& name);

// The path chosen for `name`; none when the dialog was cancelled or the
// engineer would not replace the file already there.
std::optional<std::string> askSaveTarget(Dialogs& dialogs, const std::string& title, const std::string& filter,
                                         const std::string& name);

}  // namespace ts::gui
