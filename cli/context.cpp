/*
 * Turns the user's target into a driver configuration, connects, and maps errors to messages and
 * exit codes. resolveTarget checks the target. connect adds the global options through
 * applyOptions. fail sends a refused target to usage and otherwise picks the uncertain or failure
 * code from the error's tag. Link lines go to the tap and, with --verbose, to standard error
 * through writeErr, which holds errMu_ for each write.
 */
#include <ostream>

#include "app/connection/connection_sequence.h"
#include "app/connection/connection_target.h"
#include "cli/command.h"

namespace ts::cli {

Result<driver::Config> resolveTarget(const std::string& target, std::ostream& warnings) {
    if (target.empty()) {
        return Error("не задано устройство: укажите -t ЦЕЛЬ или переменную TALLYSCOPE_TARGET");
    }
    // A saved profile's line or "SN<serial>", as in the connection bar.
    auto resolved = app::resolveTarget(target);
    if (!resolved.ok()) return resolved.error();
    if (resolved.value().profileNotFound) warnings << app::kProfileNotFoundWarning << std::endl;
    // Never looked up as a host name: a line with spaces or a byte-order mark.
    if (Error err = app::checkDialledAddress(resolved.value().config)) return err;
    return resolved.value().config;
}

Result<std::shared_ptr<driver::OrvekDriver>> Context::connect() {
    auto config = resolveTarget(options.target, err);
    // A target that cannot be resolved is tagged kTargetRefused, so fail reports it as a usage
    // error with kExitUsage rather than as a connection failure.
    if (!config.ok()) return Error(config.error().message(), kTargetRefused);
    applyOptions(config.value());
    return app::connectDevice(config.value());
}

void Context::applyOptions(driver::Config& config) {
    config.Timeout = options.timeoutMs;
    config.logger = linkLogger();
    config.trace = options.trace;
}

driver::Logger Context::linkLogger() {
    // With neither a tap nor --verbose the driver gets an empty logger.
    if (!options.verbose && !linkTap) return {};
    return [this](const std::string& line) {
        if (linkTap) linkTap(line);
        if (options.verbose) writeErr(line + "\n");
    };
}

void Context::writeErr(const std::string& text) {
    std::lock_guard lock(errMu_);
    err << text << std::flush;
}

int Context::usage(const std::string& problem) {
    err << "ошибка: " << problem << "\n"
        << "Справка: tallyscope-cli --help\n";
    return kExitUsage;
}

int Context::fail(const Error& error) {
    if (error.is(kTargetRefused)) return usage(error.message());
    err << error.message() << "\n";
    return error.is(kDocumentUncertain) ? kExitUncertain : kExitFailure;
}

}  // namespace ts::cli
