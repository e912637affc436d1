// The families "get", "set" and "do": a table of items, each checking its own
// arguments first and only then getting a connected device to work on.
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "cli/arguments.h"
#include "cli/command.h"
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
};

// "FAMILY ITEM [ARGS]": finds the item, checks its arguments, connects, runs.
int runItem(Context& ctx, const std::string& family, const std::vector<Item>& items,
            const std::vector<std::string>& args);

// A checked step (or the usage problem found while checking): connects, runs,
// prints the step's text.
int runStep(Context& ctx, const Result<DeviceStep>& step);

// An item's prepare that needs no arguments.
std::function<Result<DeviceStep>(const std::vector<std::string>&)> always(DeviceStep step);

// The usage lines of a family: "HEAD   description" and then its items with
// their arguments, wrapped, indented under the head.
std::string familySynopsis(const std::string& head, const std::string& description,
                           const std::vector<Item>& items);

// "model, version, ..." for messages and the usage text.
std::string itemNames(const std::vector<Item>& items);
std::vector<std::string> itemNameList(const std::vector<Item>& items);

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
