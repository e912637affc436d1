// archive export FILE [--from N] [--to M] [--format jsonl|csv]: the FN's
// documents into a file, continued where it stopped when run again. Progress
// goes to standard error; Ctrl+C stops after the document being read.
#include <unistd.h>

#include <atomic>
#include <csignal>

#include "app/archive/archive_export.h"
#include "cli/arguments.h"
#include "cli/command.h"
#include "cli/commands.h"

namespace ts::cli {
namespace {

struct FormatName {
    const char* name;
    app::ArchiveFormat format;
};

constexpr FormatName kFormats[] = {{"jsonl", app::ArchiveFormat::JsonLines}, {"csv", app::ArchiveFormat::Csv}};

// Set by the SIGINT handler: a lock-free atomic store is all it does, which
// is safe in a signal handler. A second Ctrl+C ends the program at once.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onInterrupt(int) {
    if (interrupted.exchange(true)) {
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
    }
}

// The SIGINT handler for the length of an export, the previous one after it.
class InterruptScope {
public:
    InterruptScope() {
        interrupted = false;
        previous_ = std::signal(SIGINT, onInterrupt);
    }
    ~InterruptScope() { std::signal(SIGINT, previous_); }
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

private:
    void (*previous_)(int) = SIG_DFL;
};

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

Result<app::ArchiveExportRequest> parseExportArgs(const std::vector<std::string>& args) {
    app::ArchiveExportRequest request;
    std::optional<app::ArchiveFormat> format;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--from" || a == "--to" || a == "--format") {
            if (i + 1 >= args.size()) return Error("archive export: " + a + " ожидает значение");
            const std::string& value = args[++i];
            if (a == "--format") {
                format.reset();
                for (const FormatName& f : kFormats) {
                    if (value == f.name) format = f.format;
                }
                if (!format) return Error("--format: ожидается jsonl или csv, получено \"" + value + "\"");
                continue;
            }
            auto number = parseIntegerIn(a, value, 1, INT64_MAX);
            if (!number.ok()) return number.error();
            (a == "--from" ? request.from : request.to) = number.value();
        } else if (a.rfind("--", 0) == 0) {
            return Error("archive export: неизвестный параметр " + a);
        } else if (request.path.empty()) {
            request.path = a;
        } else {
            return Error("archive export: лишний аргумент " + a);
        }
    }
    if (request.path.empty()) return Error("archive export ожидает ФАЙЛ");
    // Without --format the file's name decides: *.csv is CSV, anything else JSON lines.
    request.format = format.value_or(endsWith(request.path, ".csv") ? app::ArchiveFormat::Csv
                                                                    : app::ArchiveFormat::JsonLines);
    return request;
}

// "прочитано N из M, ..." on standard error: rewritten in place on a terminal,
// a line each time otherwise (the export reports a few times a second).
class ProgressPrinter {
public:
    explicit ProgressPrinter(Context& ctx) : ctx_(ctx), terminal_(::isatty(STDERR_FILENO) == 1) {}
    // The line a terminal still has open ends before the summary.
    ~ProgressPrinter() {
        if (open_) ctx_.writeErr("\n");
    }
    ProgressPrinter(const ProgressPrinter&) = delete;
    ProgressPrinter& operator=(const ProgressPrinter&) = delete;

    void operator()(const app::ArchiveProgress& p) {
        const std::string text = app::progressText(p);
        if (!terminal_) {
            ctx_.writeErr(text + "\n");
            return;
        }
        open_ = p.done != p.total;
        ctx_.writeErr("\r" + text + "\x1b[K" + (open_ ? "" : "\n"));
    }

private:
    Context& ctx_;
    bool terminal_;
    bool open_ = false;
};

// A word as the shell reads it back: quoted when it holds anything but plain characters.
std::string shellWord(const std::string& word) {
    if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                                "-_./:=+,@%") == std::string::npos) {
        return word;
    }
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The same command line, to continue the export.
std::string continueCommand(const Context& ctx, const std::vector<std::string>& args) {
    std::string line = "tallyscope-cli";
    for (const std::string& t : ctx.options.targets) line += " -t " + shellWord(t);
    if (ctx.options.timeoutMs != Options{}.timeoutMs) line += " --timeout " + std::to_string(ctx.options.timeoutMs);
    line += " archive export";
    for (const std::string& a : args) line += " " + shellWord(a);
    return line;
}

Result<app::ArchiveExportResult> exportUntilInterrupted(
    driver::Driver& driver, const app::ArchiveExportRequest& request,
    const std::function<void(const app::ArchiveProgress&)>& progress) {
    InterruptScope scope;
    return app::exportArchive(driver, request, progress, interrupted);
}

int runExport(Context& ctx, const std::vector<std::string>& args) {
    auto request = parseExportArgs(args);
    if (!request.ok()) return ctx.usage(request.error().message());
    auto driver = ctx.connect();
    if (!driver.ok()) return ctx.fail(driver.error());

    auto result = [&] {
        ProgressPrinter printer(ctx);
        return exportUntilInterrupted(*driver.value(), request.value(),
                                      [&printer](const app::ArchiveProgress& p) { printer(p); });
    }();
    // The export's outcome is what counts; a failed close has nothing to add.
    (void)driver.value()->Disconnect();
    if (!result.ok()) return ctx.fail(result.error());
    const app::ArchiveExportResult& r = result.value();
    ctx.out << app::summaryText(r);
    if (r.cancelled || r.stoppedBy) {
        ctx.out << "Файл " << request.value().path << " цел. Чтобы продолжить, повторите команду:\n  "
                << continueCommand(ctx, args) << "\n";
    }
    if (r.cancelled) return kExitInterrupted;
    return r.stoppedBy || r.failed > 0 ? kExitFailure : kExitOk;
}

}  // namespace

int runArchive(Context& ctx, const std::vector<std::string>& args) {
    if (args.empty() || args[0] != "export") return ctx.usage("archive ожидает export");
    return runExport(ctx, std::vector<std::string>(args.begin() + 1, args.end()));
}

}  // namespace ts::cli
