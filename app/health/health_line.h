// The health check as the information tab shows it: one coloured line with
// the worst level and the worst finding, the full list beside it.
#pragma once

#include <string>

#include "app/health/health.h"
#include "app/info_rows.h"

namespace ts::app {

// Shown while the check runs.
inline constexpr const char* kHealthLineChecking = "Проверка ККТ...";

// "Проверка ККТ: норма (проверок: 7)", or the first of the worst findings
// "Проверка ККТ: внимание — Не переданы в ОФД: 4, первый от 22.11 (24 дн.)",
// followed by "; ещё 2 замечания" when more are above "норма".
std::string healthLineText(const HealthReport& report);

// Every finding on a line of its own: "тревога: Срочная замена ФН (0x1)".
std::string healthFindingsText(const HealthReport& report);

// Green (0, 128, 0), orange (204, 102, 0), red (255, 0, 0).
Rgb healthLevelColour(HealthLevel level);

}  // namespace ts::app
