// The caption of the service tab's action button, which tells the tab's
// state: "Считать" (nothing pending; a click reads), "Записать (%d)"
// (a click opens the review), "Чтение...", "Запись...", "Запись %d/%d..."
// (busy, disabled).
#pragma once

#include <cstddef>
#include <string>

#include "app/service/service_state.h"

namespace ts::app {

struct ServiceButton {
    std::string caption;
    bool enabled = true;

    bool operator==(const ServiceButton&) const = default;
};

// Idle: "Считать" with nothing pending, else "Записать (%d)".
ServiceButton idleButton(size_t pending);
// After a recalculation: the idle caption, enabled exactly when not loading.
ServiceButton buttonAfterRecalc(const ServiceSettingsState& state);
ServiceButton readingButton();         // "Чтение..."
ServiceButton writingButton();         // "Запись..."
ServiceButton writingButton(int i, int n);  // "Запись %d/%d..."

}  // namespace ts::app
