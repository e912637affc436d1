/*
 * Packs a folder with an external tar. A failed start and a non-zero exit each become one Russian
 * error that begins with the archive path.
 */
#include "app/support/tar_archive.h"

#include "app/support/run_program.h"
#include "common/text.h"

namespace ts::app {

Error packFolder(const std::string& folder, const std::string& archivePath, const std::string& tool) {
    const std::string failed = "не удалось создать архив " + archivePath;
    // Both paths go through pathArgument so neither can be read as an option. Only standard error
    // is read back, to quote the tool's complaint.
    auto run = runProgram({tool, "-czf", pathArgument(archivePath), "-C", pathArgument(folder), "."});
    if (!run.ok()) return Error::wrap(failed, run.error());
    if (run.value().exitCode != 0) {
        // Trimmed, so a message that is only blank space adds no trailing ": ".
        const std::string said = trim(run.value().errorOutput);
        return Error(failed + ": программа " + tool + " завершилась с кодом " + std::to_string(run.value().exitCode) +
                     (said.empty() ? "" : ": " + said));
    }
    return {};
}

}  // namespace ts::app
