#include "cli/item_family.h"

#include <ostream>

#include "cli/yes_option.h"
#include "driver/text_encoding.h"

namespace ts::cli {
namespace {

// The width of the item list's lines, before the usage text indents them.
constexpr size_t kItemLineWidth = 88;

// "model, version, ..." for messages.
std::string itemNames(const std::vector<Item>& items) {
    std::string names;
    for (const auto& item : items) names += (names.empty() ? "" : ", ") + item.name;
    return names;
}

// The items with their arguments, comma separated, wrapped into lines.
std::vector<std::string> itemLines(const std::vector<Item>& items) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < items.size(); ++i) {
        std::string entry = items[i].name + (items[i].args.empty() ? "" : " " + items[i].args);
        if (i + 1 < items.size()) entry += ",";
        if (!line.empty() && driver::utf8CharCount(line) + 1 + driver::utf8CharCount(entry) > kItemLineWidth) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + entry;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// A checked step (or the usage problem found while checking): connects, runs,
// prints the step's text.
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

// "FAMILY ITEM [ARGS]": finds the item, checks its arguments, connects, runs.
int runItem(Context& ctx, const std::string& family, const std::vector<Item>& items, bool confirmed,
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
    if (!item->prepareFiscal) return runStep(ctx, item->prepare(rest));
    auto command = item->prepareFiscal(rest);
    if (!command.ok()) return ctx.usage(command.error().message());
    return runFiscal(ctx, confirmed, command.value());
}

// The family's words: with --yes taken out first when it takes it.
int runFamily(Context& ctx, const ItemFamily& family, const std::vector<std::string>& args) {
    if (!family.takesYes) return runItem(ctx, family.name, family.items, false, args);
    auto taken = takeYes(args);
    if (!taken.ok()) return ctx.usage(family.name + ": " + taken.error().message());
    return runItem(ctx, family.name, family.items, taken.value().confirmed, taken.value().values);
}

}  // namespace

Command familyCommand(const ItemFamily& family) {
    std::vector<std::string> words;
    for (const auto& item : family.items) words.push_back(item.name);
    std::vector<std::string> notes = itemLines(family.items);
    notes.insert(notes.end(), family.notes.begin(), family.notes.end());
    return {family.name,
            {{family.name + " " + family.args, family.description}},
            [family](Context& ctx, const std::vector<std::string>& args) { return runFamily(ctx, family, args); },
            std::move(words),
            std::move(notes),
            family.takesYes ? std::vector<std::string>{kYesOption} : std::vector<std::string>{}};
}

}  // namespace ts::cli
