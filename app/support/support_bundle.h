// One file for support: what the program knows of a register and of its own
// work with it — the information summary, the settings, the FN and OFD
// status, the health findings, the traffic trace and the log — packed into
// one .tar.gz an engineer can hand over.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/support/tar_archive.h"
#include "common/error.h"
#include "driver/driver.h"
#include "driver/trace/traffic_trace.h"

namespace ts::app {

// The traffic trace as the caller kept it: JSON lines, and whether its
// beginning was dropped to stay within its bound.
struct SupportTrace {
    std::string text;
    bool cut = false;
};

// What the bundle takes from its caller besides the register. The trace and
// the log are asked for after the register was read, so they hold that
// reading too.
struct SupportSources {
    std::string program;                  // "tallyscope" / "tallyscope-cli"
    std::function<SupportTrace()> trace;  // empty: no trace was kept
    std::function<std::string()> log;     // the log panel's text, or the command's lines
};

// The trace's kept events, asked for when the bundle wants them.
std::function<SupportTrace()> keptTraceOf(std::shared_ptr<driver::TrafficTrace> trace);

// One file of the bundle. A part that could not be read is the file
// "<part>.error.txt" holding its error, and the bundle is made all the same.
struct BundlePart {
    std::string file;  // "info.txt", or "info.error.txt"
    std::string what;  // "сводка об устройстве (вкладка «Информация»)"
    Error error;       // why it could not be read; empty when it was
};

struct SupportBundle {
    std::string path;    // the archive written
    std::string serial;  // the register's serial number; empty when it did not say
    bool traceCut = false;
    std::vector<BundlePart> parts;  // README.txt last
};

// Reads every part from `device` and `sources`, writes each as a file in a
// temporary folder with a README.txt, packs the folder with `tool` and puts
// the archive at `path` only once it is whole (under a temporary name beside
// it first). Fails only when the archive cannot be made or written.
Result<SupportBundle> writeSupportBundle(driver::Driver& device, const SupportSources& sources,
                                         const std::string& path, const std::string& tool = kTarTool);

// The same for a register that could not be reached: each of its parts is
// its error file holding `unreachable`; the trace and the log show why.
Result<SupportBundle> writeUnreachableBundle(const Error& unreachable, const SupportSources& sources,
                                             const std::string& path, const std::string& tool = kTarTool);

// What the archive holds, a line per file: "info.txt — сводка об устройстве",
// "fn_status.error.txt — состояние ФН: не прочитано: <error>".
std::vector<std::string> supportBundleListing(const SupportBundle& bundle);

// "Сохранено для поддержки: PATH", then "В архиве:" and the listing.
std::string supportBundleSummary(const SupportBundle& bundle);

// The name the save dialog proposes: "<serial>_support_YYYYMMDD_HHMMSS.tar.gz"
// ("kkt" for an unknown serial); `stamp` is the local time now as
// YYYYMMDD_HHMMSS.
std::string supportBundleName(const std::string& serial, const std::string& stamp);

inline constexpr const char* kSupportSaveTitle = "Сохранить для поддержки";

// The privacy note of the README: what of the organisation the bundle holds,
// and that nothing else of the computer is in it.
extern const char* const kSupportPrivacyNote;

}  // namespace ts::app
