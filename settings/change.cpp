/*
 * Checks the variant alternatives in turn and falls through to the integer, so only an int64_t
 * value reaches std::get.
 */
#include "settings/change.h"

#include "common/format.h"

namespace ts::settings {

std::string displayText(const ChangeValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* lan = std::get_if<driver::LanSettings>(&value)) {
        return ts::format("IP:%s, Mask:%s, GW:%s, DNS:%s, P:%d", lan->Addr, lan->Mask, lan->Gw, lan->Dns, lan->Port);
    }
    if (const auto* line = std::get_if<driver::ClicheLineData>(&value)) {
        // Format 000000 and text A give "000000-A".
        return ts::format("\"%s-%s\"", line->Format, line->Text);
    }
    return std::to_string(std::get<int64_t>(value));
}

}  // namespace ts::settings
