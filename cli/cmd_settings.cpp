// settings export/diff/apply: the service settings as a JSON file, compared
// with the device and written the way the service tab writes them.
#include <memory>

#include "app/service/apply_pipeline.h"
#include "app/service/change_texts.h"
#include "app/service/settings_file.h"
#include "app/service/settings_read.h"
#include "cli/arguments.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "cli/yes_option.h"
#include "common/files.h"
#include "common/plural.h"
#include "settings/compare.h"
#include "settings/snapshot_json.h"

namespace ts::cli {
namespace {

using settings::SettingsSnapshot;
using SnapshotRef = std::shared_ptr<const SettingsSnapshot>;

// The device's settings. A query the snapshot needs that fails stops the
// command: its zero record would read as a change (and, exported, be written
// back later).
Result<SnapshotRef> readDevice(driver::Driver& d) {
    const app::DeviceSettings read = app::ReadAllSettings(d);
    if (const auto failure = app::firstSnapshotFailure(read)) {
        return Error::wrap("не удалось прочитать настройки: " + failure->first, failure->second);
    }
    return std::make_shared<const SettingsSnapshot>(app::snapshotFromDevice(read));
}

Result<SnapshotRef> readSettingsFile(const std::string& path) {
    auto content = readInputFile(path);
    if (!content.ok()) return content.error();
    auto snapshot = app::parseSettingsFile(path, content.value());
    if (!snapshot.ok()) return snapshot.error();
    return std::make_shared<const SettingsSnapshot>(std::move(snapshot.value()));
}

// The values as the service tab shows them; an empty list says so.
void printChanges(std::ostream& out, const std::vector<settings::Change>& changes) {
    if (changes.empty()) out << "изменений нет\n";
    for (const auto& c : changes) {
        const app::ChangeTexts texts = app::changeTexts(c);
        out << c.ID << ": " << c.Description << ": " << texts.before << " -> " << texts.after << "\n";
    }
}

// "Записано 9 групп настроек в FILE", the participle agreeing with the count.
std::string exportedLine(int64_t groups, const std::string& path) {
    constexpr PluralForms kWritten{"Записана", "Записаны", "Записано"};
    return std::string(pluralForm(groups, kWritten)) + " " + countOf(groups, kGroups) + " настроек в " + path;
}

int runExport(Context& ctx, const std::vector<std::string>& args) {
    if (args.size() > 1) return ctx.usage("settings export ожидает не более одного аргумента: ФАЙЛ");
    auto driver = ctx.connect();
    if (!driver.ok()) return ctx.fail(driver.error());
    auto snapshot = readDevice(*driver.value());
    if (!snapshot.ok()) return ctx.fail(snapshot.error());
    const std::string text = settings::snapshotJsonText(*snapshot.value());
    if (args.empty()) {
        ctx.out << text;
        return kExitOk;
    }
    if (Error err = replaceFile(args[0], text)) return ctx.fail(err);
    ctx.out << exportedLine(static_cast<int64_t>(settings::snapshotToJson(*snapshot.value()).size()), args[0]) << "\n";
    return kExitOk;
}

// The file first, so that a bad file is refused before the device is touched.
struct Comparison {
    std::shared_ptr<driver::OrvekDriver> driver;
    std::vector<settings::Change> changes;
};

int compareWithFile(Context& ctx, const std::string& path, Comparison& out) {
    auto wanted = readSettingsFile(path);
    if (!wanted.ok()) return ctx.usage(wanted.error().message());
    auto driver = ctx.connect();
    if (!driver.ok()) return ctx.fail(driver.error());
    auto current = readDevice(*driver.value());
    if (!current.ok()) return ctx.fail(current.error());
    out.driver = driver.value();
    out.changes = settings::Compare(current.value(), wanted.value());
    return kExitOk;
}

int runDiff(Context& ctx, const std::vector<std::string>& args) {
    if (args.size() != 1) return ctx.usage("settings diff ожидает один аргумент: ФАЙЛ");
    Comparison cmp;
    if (int code = compareWithFile(ctx, args[0], cmp); code != kExitOk) return code;
    printChanges(ctx.out, cmp.changes);
    return kExitOk;
}

// Every step the apply took: how many settings were written, and the
// reboot, which follows a network change whatever else failed.
std::string applySummary(const app::ApplyResult& r) {
    if (r.failures == 0) return app::applySuccessText(r.networkChanged);
    std::string text = app::applyFailureCountText(r.failures) + "\nЗаписано " +
                       std::to_string(r.total - r.failures) + " из " + std::to_string(r.total) + ".";
    if (r.networkChanged) text += "\nВ изменениях были сетевые настройки: устройство перезагружается...";
    return text;
}

int runApply(Context& ctx, const std::vector<std::string>& files, bool confirmed) {
    if (files.size() != 1) return ctx.usage("settings apply ожидает один аргумент: ФАЙЛ [--yes]");
    Comparison cmp;
    if (int code = compareWithFile(ctx, files[0], cmp); code != kExitOk) return code;
    if (!confirmed) {
        printChanges(ctx.out, cmp.changes);
        if (!cmp.changes.empty()) ctx.err << "Ничего не записано: для записи добавьте --yes\n";
        return kExitOk;
    }
    if (cmp.changes.empty()) {
        printChanges(ctx.out, cmp.changes);
        return kExitOk;
    }

    app::ApplyCallbacks callbacks;
    callbacks.onProgress = [&ctx](int i, int n) { ctx.out << app::applyProgressText(i, n) << std::endl; };
    callbacks.onFinished = [&ctx](const app::ApplyResult& r) { ctx.out << applySummary(r) << std::endl; };
    callbacks.onFailureLine = [&ctx](const std::string& line) { ctx.out << line << std::endl; };
    const app::ApplyResult result = app::ApplyChangesPipeline(*cmp.driver, std::move(cmp.changes), callbacks);
    return result.failures > 0 ? kExitFailure : kExitOk;
}

}  // namespace

// --yes may stand anywhere after "settings"; export and diff write nothing
// to the register and ignore it.
int runSettings(Context& ctx, const std::vector<std::string>& args) {
    auto taken = takeYes(args);
    if (!taken.ok()) return ctx.usage("settings: " + taken.error().message());
    const std::vector<std::string>& words = taken.value().values;
    if (words.empty()) return ctx.usage("settings ожидает export, diff или apply");
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    if (words[0] == "export") return runExport(ctx, rest);
    if (words[0] == "diff") return runDiff(ctx, rest);
    if (words[0] == "apply") return runApply(ctx, rest, taken.value().confirmed);
    return ctx.usage("неизвестная команда settings " + words[0]);
}

}  // namespace ts::cli
