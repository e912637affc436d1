/*
 * Turns a HealthReport into the information tab's status line, a list of its findings and the
 * colour of a level; the functions only read the report and keep no state.
 */
#include "app/health_line.h"

#include "common/format.h"

namespace ts::app {

std::string healthLineText(const HealthReport& report) {
    const std::string level = healthLevelText(report.worst());
    // With no notable finding the count is of all checks; otherwise it reads like "замечаний: 2 из
    // 7", notable ones out of the total.
    if (report.notable() == 0) return format("Проверка ККТ: %s (проверок: %d)", level, report.findings.size());
    return format("Проверка ККТ: %s (замечаний: %d из %d)", level, report.notable(), report.findings.size());
}

std::string healthFindingsText(const HealthReport& report) {
    std::string text;
    for (const auto& f : report.findings) {
        if (!text.empty()) text += "\n";
        text += healthLevelText(f.level) + ": " + f.text;
        if (!f.figure.empty()) text += " (" + f.figure + ")";
    }
    return text;
}

Rgb healthLevelColour(HealthLevel level) {
    switch (level) {
        case HealthLevel::Ok: return {0, 128, 0};
        case HealthLevel::Warning: return {204, 102, 0};
        case HealthLevel::Alert: return {255, 0, 0};
    }
    // Only a value outside the three levels gets here, and it gives black.
    return {};
}

}  // namespace ts::app
