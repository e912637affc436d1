/*
 * always makes a prepare that returns one fixed step whatever the arguments; asNothing gives empty
 * text unless the error is set.
 */
#include "cli/item_table.h"

namespace ts::cli {

std::function<Result<DeviceStep>(const std::vector<std::string>&)> always(DeviceStep step) {
    return [step = std::move(step)](const std::vector<std::string>&) -> Result<DeviceStep> { return step; };
}

Result<std::string> asNothing(const Error& error) {
    if (error) return error;
    return std::string();
}

}  // namespace ts::cli
