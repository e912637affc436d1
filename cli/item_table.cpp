#include "cli/item_table.h"

#include <iostream>

#include "driver/text_encoding.h"

namespace ts::cli {

std::string itemNames(const std::vector<Item>& items) {
    std::string names;
    for (const auto& item : items) names += (names.empty() ? "" : ", ") + item.name;
    return names;
}

std::vector<std::string> itemNameList(const std::vector<Item>& items) {
    std::vector<std::string> names;
    for (const auto& item : items) names.push_back(item.name);
    return names;
}

std::function<Result<DeviceStep>(const std::vector<std::string>&)> always(DeviceStep step) {
    return [step = std::move(step)](const std::vector<std::string>&) -> Result<DeviceStep> { return step; };
}

std::string familySynopsis(const std::string& head, const std::string& description,
                           const std::vector<Item>& items) {
    constexpr size_t kColumn = 31, kWidth = 96;
    const std::string indent(6, ' ');
    const size_t headWidth = driver::utf8CharCount(head);
    std::string text = head + std::string(headWidth < kColumn ? kColumn - headWidth : 2, ' ') + description;
    std::string line = indent;
    for (size_t i = 0; i < items.size(); ++i) {
        std::string entry = items[i].name + (items[i].args.empty() ? "" : " " + items[i].args);
        if (i + 1 < items.size()) entry += ",";
        if (line.size() > indent.size() && driver::utf8CharCount(line) + 1 + driver::utf8CharCount(entry) > kWidth) {
            text += "\n" + line;
            line = indent;
        }
        line += (line.size() > indent.size() ? " " : "") + entry;
    }
    return text + "\n" + line;
}

Result<std::string> asNothing(const Error& error) {
    if (error) return error;
    return std::string();
}

int runItem(Context& ctx, const std::string& family, const std::vector<Item>& items,
            const std::vector<std::string>& args) {
    if (args.empty()) return ctx.usage(family + " ожидает один из элементов: " + itemNames(items));
    const Item* item = nullptr;
    for (const auto& candidate : items) {
        if (candidate.name == args[0]) item = &candidate;
    }
    if (!item) {
        return ctx.usage(family + ": неизвестный элемент " + args[0] + " (есть: " + itemNames(items) + ")");
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (rest.size() < item->minArgs || rest.size() > item->maxArgs) {
        const std::string synopsis = family + " " + item->name + (item->args.empty() ? "" : " " + item->args);
        return ctx.usage("неверное число аргументов: " + synopsis);
    }
    return runStep(ctx, item->prepare(rest));
}

int runStep(Context& ctx, const Result<DeviceStep>& step) {
    if (!step.ok()) return ctx.usage(step.error().message());
    auto device = ctx.connect();
    if (!device.ok()) return ctx.fail(device.error());
    auto output = step.value()(*device.value());
    // The step's own result is what counts; a failed close has nothing to add.
    (void)device.value()->Disconnect();
    if (!output.ok()) return ctx.fail(output.error());
    const std::string& text = output.value();
    if (!text.empty()) ctx.out << text << (text.back() == '\n' ? "" : "\n");
    return kExitOk;
}

}  // namespace ts::cli
