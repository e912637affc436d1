#include <iostream>

#include "app/connection_sequence.h"
#include "cli/command.h"

namespace ts::cli {

Result<driver::Config> resolveTarget(const std::string& target) {
    if (target.empty()) {
        return Error("не задано устройство: укажите -t ЦЕЛЬ или переменную TALLYSCOPE_TARGET");
    }
    // A saved profile's line or "SN<serial>", as in the connection bar.
    auto resolved = app::resolveTarget(target);
    if (!resolved.ok()) return resolved.error();
    if (resolved.value().profileNotFound) std::cerr << app::kProfileNotFoundWarning << std::endl;
    return resolved.value().config;
}

Result<std::shared_ptr<driver::OrvekDriver>> Context::connect() {
    auto config = resolveTarget(options.target);
    if (!config.ok()) return Error(config.error().message(), kTargetRefused);
    config.value().Timeout = options.timeoutMs;
    if (options.verbose) {
        std::ostream* errStream = &err;
        config.value().logger = [errStream](const std::string& line) { *errStream << line << std::endl; };
    }
    return app::connectDevice(config.value());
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
