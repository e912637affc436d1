// The health command's three outputs: an aligned table (one row per
// register), csv (one row per finding) and json.
#pragma once

#include <string>
#include <vector>

#include "app/health.h"

namespace ts::cli {

struct CheckedRegister {
    std::string target;  // as the user wrote it
    app::HealthReport report;
};

std::string healthTable(const std::vector<CheckedRegister>& checked);
std::string healthCsv(const std::vector<CheckedRegister>& checked);
std::string healthJson(const std::vector<CheckedRegister>& checked);

}  // namespace ts::cli
