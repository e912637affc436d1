/*
 * Words a health report for showing it: a one-line summary that names the worst finding, the full
 * list with one finding per line, and a colour for each level.
 */
#include "app/health/health_line.h"

#include <algorithm>

#include "common/format.h"
#include "common/plural.h"

namespace ts::app {

namespace {

// "Срочная замена ФН (0x1)".
std::string findingText(const HealthFinding& f) { return f.figure.empty() ? f.text : f.text + " (" + f.figure + ")"; }

}  // namespace

std::string healthLineText(const HealthReport& report) {
    const HealthLevel worst = report.worst();
    const std::string level = healthLevelText(worst);
    // With nothing above "норма", the line gives only the level and how many checks ran.
    if (report.notable() == 0) return format("Проверка ККТ: %s (проверок: %d)", level, report.findings.size());
    // The first finding at the worst level is named; notable() is nonzero here, so one exists.
    const auto first = std::find_if(report.findings.begin(), report.findings.end(),
                                    [worst](const HealthFinding& f) { return f.level == worst; });
    std::string line = "Проверка ККТ: " + level + " — " + findingText(*first);
    // Counts the other findings above "норма" of any level: three notable findings add "; ещё"
    // with 2, worded by countOf.
    if (report.notable() > 1) line += "; ещё " + countOf(static_cast<int64_t>(report.notable() - 1), kFindings);
    return line;
}

std::string healthFindingsText(const HealthReport& report) {
    std::string text;
    for (const auto& f : report.findings) {
        if (!text.empty()) text += "\n";
        text += healthLevelText(f.level) + ": " + findingText(f);
    }
    return text;
}

Rgb healthLevelColour(HealthLevel level) {
    switch (level) {
        case HealthLevel::Ok: return {0, 128, 0};
        case HealthLevel::Warning: return {204, 102, 0};
        case HealthLevel::Alert: return {255, 0, 0};
    }
    return {};
}

}  // namespace ts::app
