/*
 * Proposes the file name in the reports' folder and asks the save dialog for a path. It asks again
 * before replacing a file that already exists. A cancel at either question yields no path.
 */
#include "gui/window/save_target.h"

#include <filesystem>

#include "app/registration/reports.h"
#include "common/utf8_path.h"
#include "gui/window/dialogs.h"

namespace ts::gui {

std::string proposedSavePath(const std::string& name) {
    const std::string folder = app::reportInitialFolder();
    return folder.empty() ? name : utf8FromPath(pathFromUtf8(folder) / pathFromUtf8(name));
}

std::optional<std::string> askSaveTarget(Dialogs& dialogs, const std::string& title, const std::string& filter,
                                         const std::string& name) {
    std::optional<std::string> path = dialogs.askSaveFile(title, filter, proposedSavePath(name));
    if (!path) return std::nullopt;
    // An error while checking whether the file exists counts as no file, so no replace question is
    // asked.
    std::error_code unknown;
    if (std::filesystem::exists(pathFromUtf8(*path), unknown) &&
        !dialogs.askYesNo(app::kReportReplaceTitle, app::reportReplaceQuestion(*path), DialogIcon::Question)) {
        return std::nullopt;
    }
    return path;
}

}  // namespace ts::gui
