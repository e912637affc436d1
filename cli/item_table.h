// The items of the families "get", "set" and "do": each checks its own
// arguments first and only then gets a connected device to work on
// (cli/item_family.h runs them).
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "cli/arguments.h"
#include "cli/command.h"
#include "cli/fiscal_run.h"
#include "driver/driver.h"

namespace ts::cli {

// What an item does on the device; the text it returns is printed (nothing
// when it is empty).
using DeviceStep = std::function<Result<std::string>(driver::Driver&)>;

struct Item {
    std::string name;
    std::string args;  // argument synopsis, empty when there are none
    size_t minArgs = 0, maxArgs = 0;
    // Checks the arguments (no device yet); a failure is a usage error.
    std::function<Result<DeviceStep>(const std::vector<std::string>&)> prepare;
    // Set instead of `prepare` for an item that makes a fiscal document: it
    // runs only with --yes and shows what it would do without it.
    std::function<Result<FiscalCommand>(const std::vector<std::string>&)> prepareFiscal = {};
};

// An item's prepare that needs no arguments.
std::function<Result<DeviceStep>(const std::vector<std::string>&)> always(DeviceStep step);

// Output helpers for the steps: a record as JSON, a value as plain text,
// or nothing at all.
Result<std::string> asNothing(const Error& error);

template <class T>
Result<std::string> asJsonText(const Result<T>& result) {
    if (!result.ok()) return result.error();
    return jsonText(nlohmann::json(result.value()));
}

template <class T>
Result<std::string> asText(const Result<T>& result) {
    if (!result.ok()) return result.error();
    if constexpr (std::is_same_v<T, std::string>) {
        return result.value();
    } else if constexpr (std::is_same_v<T, bool>) {
        return std::string(result.value() ? "true" : "false");
    } else {
        return std::to_string(result.value());
    }
}

}  // namespace ts::cli
