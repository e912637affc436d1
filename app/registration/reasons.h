// The re-registration reasons of the tax service's list, as the reasons
// dialog offers them, and how the dialog turns a Reasons text into checked
// boxes and back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ts::app {

struct ReasonRow {
    int64_t code;
    std::string text;  // the check box caption, "1 - Замена ФН"
};

// The 21 rows in the dialog's order; each code is the number before " - ".
std::span<const ReasonRow> reasonRows();

// One flag per row: checked when the row's code is among the pieces of the
// current text that read as decimal integers; other pieces are ignored.
std::vector<bool> preselectReasons(const std::string& current);

// The result of "OK": the codes of the checked rows in list order, joined
// with ","; empty when none is checked.
std::string reasonsFromChecks(const std::vector<bool>& checked);

inline constexpr const char* kReasonsDialogTitle = "Причины перерегистрации (ФНС)";

}  // namespace ts::app
