// ofd check [--format table|json]: the road a document takes to the OFD,
// link by link, with the verdict first. Exit status by the worst level, as
// health gives it: 0 norm, 3 warning, 4 a fault.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/ofd/ofd_check.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "driver/text_encoding.h"

namespace ts::cli {
namespace {

// The first entry is the default; unlike health's list, csv is not accepted here.
const char* const kCheckFormats[] = {"table", "json"};

// Same exit codes as health gives for its levels. The return after the switch is reached only for
// a value outside the three named levels, and it counts that value as a fault.
int exitFor(app::RoadLevel worst) {
    switch (worst) {
        case app::RoadLevel::Ok: return kExitOk;
        case app::RoadLevel::Warning: return kExitHealthWarning;
        case app::RoadLevel::Fault: return kExitHealthAlert;
    }
    return kExitHealthAlert;
}

// Pads to the width in UTF-8 characters, then adds two spaces of gap; text longer than the width
// gets just the two spaces. For example, "ШАГ" (3 characters) in width 5 gets 5 - 3 + 2 = 4
// spaces.
std::string padded(const std::string& text, size_t width) {
    const size_t length = driver::utf8CharCount(text);
    return text + std::string(std::max(width, length) - length + 2, ' ');
}

// The verdict, then a line per step (level, what, figure) and its sentence
// indented below it.
void writeTable(std::ostream& out, const app::OfdCheckReport& report) {
    out << "Вывод: " << report.verdict() << "\n\n";
    // Each column is as wide as its longest cell, header included, counted in characters so that
    // Cyrillic text lines up.
    size_t levelWidth = driver::utf8CharCount("УРОВЕНЬ"), whatWidth = driver::utf8CharCount("ШАГ");
    for (const auto& r : report.rows) {
        levelWidth = std::max(levelWidth, driver::utf8CharCount(app::roadLevelText(r.level)));
        whatWidth = std::max(whatWidth, driver::utf8CharCount(r.what));
    }
    out << padded("УРОВЕНЬ", levelWidth) << padded("ШАГ", whatWidth) << "ЧТО ВИДНО\n";
    for (const auto& r : report.rows) {
        // The sentence goes on a second line, indented by the level column's width plus the
        // two-space gap, so it starts under the step name.
        out << padded(app::roadLevelText(r.level), levelWidth) << padded(r.what, whatWidth) << r.figure << "\n"
            << std::string(levelWidth + 2, ' ') << r.text << "\n";
    }
}

void writeJson(std::ostream& out, const app::OfdCheckReport& report) {
    nlohmann::json steps = nlohmann::json::array();
    for (const auto& r : report.rows) {
        // Steps keep the report's order. Step and level are written by their names from
        // roadStepName and roadLevelName, not by the display text the table uses.
        steps.push_back({{"step", app::roadStepName(r.step)},
                         {"what", r.what},
                         {"level", app::roadLevelName(r.level)},
                         {"figure", r.figure},
                         {"text", r.text}});
    }
    // broken_step is JSON null when breakdown() returns no row.
    const app::RoadRow* broken = report.breakdown();
    const nlohmann::json result = {
        {"verdict", report.verdict()},
        {"broken_step", broken == nullptr ? nlohmann::json(nullptr) : nlohmann::json(app::roadStepName(broken->step))},
        {"waits_for_relay", report.waitsForRelay},
        {"worst", app::roadLevelName(report.worst())},
        {"steps", steps},
    };
    // The JSON is indented by two spaces and ends with a newline.
    out << result.dump(2) << "\n";
}

}  // namespace

int runOfdCheck(Context& ctx, const std::vector<std::string>& args) {
    std::string format = kCheckFormats[0];
    for (size_t i = 0; i < args.size(); ++i) {
        // Only --format is accepted, and it may be repeated; the last value wins.
        if (args[i] != "--format") return ctx.usage("ofd check: неизвестный параметр " + args[i]);
        if (i + 1 >= args.size()) return ctx.usage("ofd check: --format ожидает значение");
        format = args[++i];
        if (std::find(std::begin(kCheckFormats), std::end(kCheckFormats), format) == std::end(kCheckFormats)) {
            return ctx.usage("--format: ожидается table или json, получено \"" + format + "\"");
        }
    }
    // The connection is tried only after the arguments pass, so a bad --format never touches the
    // device.
    auto driver = ctx.connect();
    // A register that cannot be reached is the check's own first finding.
    app::OfdCheckReport report;
    if (driver.ok()) {
        report = app::checkOfdRoad(*driver.value());
    } else if (driver.error().is(kTargetRefused)) {
        return ctx.fail(driver.error());
    } else {
        report = app::unreachableRoad(driver.error());
    }
    // Anything other than json here is table, the only other format that passes the check above.
    if (format == "json") {
        writeJson(ctx.out, report);
    } else {
        writeTable(ctx.out, report);
    }
    return exitFor(report.worst());
}

}  // namespace ts::cli
