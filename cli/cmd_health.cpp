// health: each register's risks (unsent documents, FN validity, phase and
// flags, the shift and its hours, clock, power flag), for targets given with -t or listed in a
// file, up to --jobs registers at once. Exit status by the worst level found.
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string_view>

#include "app/health/health_fleet.h"
#include "app/service/service_clock.h"
#include "cli/arguments.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "cli/health_output.h"
#include "common/text.h"

namespace ts::cli {
namespace {

constexpr int64_t kDefaultJobs = 16;
constexpr int64_t kMaxJobs = 1024;

const char* const kFormats[] = {"table", "csv", "json"};

struct Target {
    std::string text;
    std::string origin;  // where it was written, for the error: "-t", "fleet.txt:3"; empty: $TALLYSCOPE_TARGET
};

struct HealthArgs {
    std::vector<Target> targets;
    size_t jobs = kDefaultJobs;
    std::string format = kFormats[0];
};

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// One target per line, the spaces around it trimmed; a leading byte-order
// mark is dropped, blank lines and what follows '#' are skipped. Each target
// is checked with its FILE:LINE before any register is asked.
Error readTargetFile(const std::string& path, std::vector<Target>& targets) {
    auto text = readInputFile(path);
    if (!text.ok()) return text.error();
    size_t number = 0, start = 0;
    std::string all = text.value();
    if (all.starts_with(kUtf8Bom)) all.erase(0, kUtf8Bom.size());
    while (start <= all.size()) {
        const size_t end = std::min(all.find('\n', start), all.size());
        std::string line = all.substr(start, end - start);
        ++number;
        start = end + 1;
        line = trim(line.substr(0, line.find('#')));
        if (!line.empty()) targets.push_back({line, path + ":" + std::to_string(number)});
    }
    return {};
}

Result<HealthArgs> parseHealthArgs(const Context& ctx, const std::vector<std::string>& args) {
    HealthArgs parsed;
    for (const std::string& t : ctx.options.targets) parsed.targets.push_back({t, "-t"});
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (i + 1 >= args.size()) return Error("health: " + a + (a.rfind('-', 0) == 0 ? " ожидает значение" : ": лишний аргумент"));
        const std::string& value = args[++i];
        if (a == "-t" || a == "--target") {
            parsed.targets.push_back({value, "-t"});
        } else if (a == "-T" || a == "--targets") {
            if (Error err = readTargetFile(value, parsed.targets)) return err;
        } else if (a == "--jobs") {
            auto jobs = parseIntegerIn("--jobs", value, 1, kMaxJobs);
            if (!jobs.ok()) return jobs.error();
            parsed.jobs = static_cast<size_t>(jobs.value());
        } else if (a == "--format") {
            if (std::find(std::begin(kFormats), std::end(kFormats), value) == std::end(kFormats)) {
                return Error("--format: ожидается table, csv или json, получено \"" + value + "\"");
            }
            parsed.format = value;
        } else {
            return Error("health: неизвестный параметр " + a);
        }
    }
    // No target anywhere: the one of $TALLYSCOPE_TARGET, as for every command.
    if (parsed.targets.empty()) parsed.targets.push_back({ctx.options.target, ""});
    return parsed;
}

// "проверено N из M" on standard error: rewritten in place on a terminal,
// otherwise a line at every tenth and at the end.
app::FleetProgress progressPrinter(Context& ctx) {
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    return [&ctx, terminal](size_t done, size_t total) {
        const std::string text = "проверено " + std::to_string(done) + " из " + std::to_string(total);
        if (terminal) {
            ctx.writeErr("\r" + text + (done == total ? "\n" : ""));
        } else if (done == total || done * 10 / total != (done - 1) * 10 / total) {
            ctx.writeErr(text + "\n");
        }
    };
}

int exitFor(app::HealthLevel worst) {
    switch (worst) {
        case app::HealthLevel::Ok: return kExitOk;
        case app::HealthLevel::Warning: return kExitHealthWarning;
        case app::HealthLevel::Alert: return kExitHealthAlert;
    }
    return kExitHealthAlert;
}

}  // namespace

int runHealth(Context& ctx, const std::vector<std::string>& args) {
    auto parsed = parseHealthArgs(ctx, args);
    if (!parsed.ok()) return ctx.usage(parsed.error().message());
    const HealthArgs& h = parsed.value();

    // Every target is checked before any register is asked anything.
    std::vector<driver::Config> configs;
    for (const Target& t : h.targets) {
        auto config = resolveTarget(t.text, ctx.err);
        if (!config.ok()) return ctx.usage((t.origin.empty() ? "" : t.origin + ": ") + config.error().message());
        ctx.applyOptions(config.value());
        configs.push_back(std::move(config.value()));
    }

    // Each register's row goes out as it finishes; only the worst level stays.
    std::vector<std::string> texts;
    for (const Target& t : h.targets) texts.push_back(t.text);
    const std::unique_ptr<HealthWriter> writer = healthWriter(h.format, texts);
    texts = {};
    const app::FleetProgress progress = configs.size() > 1 ? progressPrinter(ctx) : app::FleetProgress{};
    app::HealthLevel worst = app::HealthLevel::Ok;
    size_t done = 0;
    writer->begin(ctx.out);
    ctx.out.flush();
    app::checkFleetEach(configs, h.jobs, app::pcWallTime, [&](size_t i, app::HealthReport report) {
        worst = std::max(worst, report.worst());
        writer->add(ctx.out, {h.targets[i].text, std::move(report)});
        ctx.out.flush();
        if (progress) progress(++done, configs.size());
    });
    writer->end(ctx.out);
    ctx.out.flush();
    return exitFor(worst);
}

}  // namespace ts::cli
