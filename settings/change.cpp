#include "settings/change.h"

namespace ts::settings {

std::string displayText(const ChangeValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    return std::to_string(std::get<int64_t>(value));
}

}  // namespace ts::settings
