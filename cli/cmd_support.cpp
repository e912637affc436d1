// support-bundle FILE: one archive for support — the register's information,
// settings, FN and OFD status and health findings, this command's traffic
// trace and its link lines, and the program's version.
#include <memory>
#include <mutex>

#include "app/support/support_bundle.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "common/local_time.h"
#include "driver/trace/traffic_trace.h"

namespace ts::cli {
namespace {

// Far more than one command's traffic: nothing of it is dropped.
constexpr size_t kKeptTraceBytes = size_t{16} << 20;

// The link's lines of this command, stamped with the local time, as the log
// panel would have shown them.
class KeptLines {
public:
    void add(const std::string& line) {
        const std::string stamped = "[" + localTimeNow("%H:%M:%S") + "] " + line + "\n";
        std::lock_guard lock(mu_);
        text_ += stamped;
    }
    std::string text() const {
        std::lock_guard lock(mu_);
        return text_;
    }

private:
    mutable std::mutex mu_;
    std::string text_;
};

}  // namespace

int runSupportBundle(Context& ctx, const std::vector<std::string>& args) {
    if (args.size() != 1) return ctx.usage("support-bundle ожидает один аргумент: ФАЙЛ");
    const std::string& path = args[0];

    auto lines = std::make_shared<KeptLines>();
    ctx.linkTap = [lines](const std::string& line) { lines->add(line); };
    // This command's own traffic, kept in memory; with --record, that same trace.
    if (!ctx.options.trace) ctx.options.trace = std::make_shared<driver::TrafficTrace>("tallyscope-cli");
    ctx.options.trace->keepInMemory(kKeptTraceBytes);
    app::SupportSources sources;
    sources.program = "tallyscope-cli";
    sources.trace = app::keptTraceOf(ctx.options.trace);
    sources.log = [lines] { return lines->text(); };

    auto device = ctx.connect();
    Result<app::SupportBundle> bundle = Error("архив не создан");
    if (device.ok()) {
        bundle = app::writeSupportBundle(*device.value(), sources, path);
        // The bundle is made or not either way; a failed close has nothing to add.
        (void)device.value()->Disconnect();
    } else if (device.error().is(kTargetRefused)) {
        return ctx.fail(device.error());
    } else {
        // What support most needs: the trace of the connection that failed.
        ctx.err << device.error().message() << "\n";
        bundle = app::writeUnreachableBundle(device.error(), sources, path);
    }
    if (!bundle.ok()) return ctx.fail(bundle.error());
    ctx.out << app::supportBundleSummary(bundle.value());
    return kExitOk;
}

}  // namespace ts::cli
