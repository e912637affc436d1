// The command table of tallyscope-cli and what every command gets to run.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/error_kinds.h"
#include "driver/orvek_driver.h"
#include "driver/trace/traffic_trace.h"

namespace ts::cli {

// kExitUncertain: a fiscal command's answer was lost and the register could
// not be asked afterwards whether it made the document. kExitInterrupted: the
// user stopped a long command with Ctrl+C (what a shell reports for SIGINT).
enum ExitCode {
    kExitOk = 0,
    kExitFailure = 1,
    kExitUsage = 2,
    kExitHealthWarning = 3,
    kExitHealthAlert = 4,
    kExitUncertain = 5,
    kExitInterrupted = 130,
};

struct Options {
    std::string target;      // -t/--target, else $TALLYSCOPE_TARGET
    std::vector<std::string> targets;  // every -t given, in order (health checks them all)
    int64_t timeoutMs = 3000;  // --timeout
    bool verbose = false;    // -v: the link's log lines on standard error
    // --record FILE: every link's traffic goes to this trace; null: none.
    std::shared_ptr<driver::TrafficTrace> trace;
};

class Context {
public:
    Context(Options opts, std::ostream& outStream, std::ostream& errStream)
        : options(std::move(opts)), out(outStream), err(errStream) {}

    // The driver for the target, connected. The error text is the one the
    // desktop program would show.
    Result<std::shared_ptr<driver::OrvekDriver>> connect();

    // With -v, the link's lines (>> TX, << RX) go to `err` through this
    // logger, and to `linkTap` when it is set; nothing without either.
    driver::Logger linkLogger();
    // A command that keeps the link's lines for itself (support-bundle);
    // called from the link's threads.
    driver::Logger linkTap;
    // A Config of the target with what the options add: the time-out, the
    // logger of -v and the trace of --record.
    void applyOptions(driver::Config& config);
    // Writes `text` to `err` whole and flushes it, even while other threads
    // write theirs (the link's lines of registers checked at once, the
    // progress of a fleet).
    void writeErr(const std::string& text);

    // Prints "ошибка: ..." and the usage hint; returns kExitUsage.
    int usage(const std::string& problem);
    // Prints the error's text; returns kExitFailure (a refused target:
    // usage, kExitUsage; a document that may exist: kExitUncertain).
    int fail(const Error& error);

    Options options;
    std::ostream& out;
    std::ostream& err;

private:
    std::mutex errMu_;
};

// One row of the usage text: what to type, and what it does. The usage text
// lines the descriptions of every command up in one column.
struct SynopsisRow {
    std::string usage;        // "raw КОМАНДА"
    std::string description;  // "отправить текст команды и напечатать ответ"
};

struct Command {
    std::string name;  // first word on the command line
    // Its rows of the usage text: the first starts with the name, a
    // sub-command may have a row of its own.
    std::vector<SynopsisRow> synopsis;
    std::function<int(Context&, const std::vector<std::string>& args)> run;
    // The words that may follow the name (items, operations, sub-commands):
    // `help` and the shell completion list them.
    std::vector<std::string> words;
    // Lines printed under the rows, indented: a family's items, what does not
    // fit in a description.
    std::vector<std::string> notes;
    // Options it takes anywhere after its name (--yes): the shell completion
    // offers them.
    std::vector<std::string> options = {};
};

// Every command, in the order the usage text lists them.
const std::vector<Command>& commands();

// Resolves what the user typed as a target (a profile line or serial number,
// "COM9:115200", "/dev/ttyUSB0", "192.168.1.50:8200") into a Config. A
// profile asked for and not found is a warning on `warnings`.
Result<driver::Config> resolveTarget(const std::string& target, std::ostream& warnings);

}  // namespace ts::cli
