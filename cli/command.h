// The command table of tallyscope-cli and what every command gets to run.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "common/error.h"
#include "driver/orvek_driver.h"

namespace ts::cli {

// kExitUncertain: a fiscal command's answer was lost and the register could
// not be asked afterwards whether it made the document.
enum ExitCode {
    kExitOk = 0,
    kExitFailure = 1,
    kExitUsage = 2,
    kExitHealthWarning = 3,
    kExitHealthAlert = 4,
    kExitUncertain = 5,
};

// The error kind of a target that cannot be used: nothing was sent, so it
// is wrong usage, not a failure of the link.
inline constexpr int kTargetRefused = 4001;
// The error kind of a fiscal command whose answer was lost and whose register
// could not be asked afterwards: exits kExitUncertain.
inline constexpr int kDocumentUncertain = 4002;

struct Options {
    std::string target;      // -t/--target, else $TALLYSCOPE_TARGET
    std::vector<std::string> targets;  // every -t given, in order (health checks them all)
    int64_t timeoutMs = 3000;  // --timeout
    bool verbose = false;    // -v: the link's log lines on standard error
};

class Context {
public:
    Context(Options opts, std::ostream& outStream, std::ostream& errStream)
        : options(std::move(opts)), out(outStream), err(errStream) {}

    // The driver for the target, connected. The error text is the one the
    // desktop program would show.
    Result<std::shared_ptr<driver::OrvekDriver>> connect();

    // Prints "ошибка: ..." and the usage hint; returns kExitUsage.
    int usage(const std::string& problem);
    // Prints the error's text; returns kExitFailure (a refused target:
    // usage, kExitUsage; a document that may exist: kExitUncertain).
    int fail(const Error& error);

    Options options;
    std::ostream& out;
    std::ostream& err;
};

struct Command {
    std::string name;      // first word on the command line
    std::string synopsis;  // shown in the usage text
    std::function<int(Context&, const std::vector<std::string>& args)> run;
    // The words that may follow the name (items, operations, sub-commands):
    // `help` and the shell completion list them.
    std::vector<std::string> words;
};

// Every command, in the order the usage text lists them.
const std::vector<Command>& commands();

// Resolves what the user typed as a target (a profile line or serial number,
// "COM9:115200", "/dev/ttyUSB0", "192.168.1.50:8200") into a Config.
Result<driver::Config> resolveTarget(const std::string& target);

}  // namespace ts::cli
