#include <iostream>

#include "app/connection_profiles.h"
#include "app/connection_target.h"
#include "app/profile_config.h"
#include "cli/command.h"

namespace ts::cli {

Result<driver::Config> resolveTarget(const std::string& target) {
    if (target.empty()) {
        return Error("не задано устройство: укажите -t ЦЕЛЬ или переменную TALLYSCOPE_TARGET");
    }
    // A saved profile's line or "SN<serial>", as in the connection bar.
    if (target.size() >= 2 && target.compare(0, 2, "SN") == 0) {
        if (auto profile = app::FindProfile(app::extractSNFromProfileString(target))) {
            return app::configFromProfile(*profile);
        }
        std::cerr << "[WARN] Профиль не найден, пробуем парсить строку..." << std::endl;
    }
    return app::configFromTarget(target);
}

Result<std::shared_ptr<driver::OrvekDriver>> Context::connect() {
    auto config = resolveTarget(options.target);
    if (!config.ok()) return Error(config.error().message(), kTargetRefused);
    config.value().Timeout = options.timeoutMs;
    if (options.verbose) {
        std::ostream* errStream = &err;
        config.value().logger = [errStream](const std::string& line) { *errStream << line << std::endl; };
    }
    auto driver = std::make_shared<driver::OrvekDriver>(config.value());
    if (Error e = driver->Connect()) return e;
    return driver;
}

int Context::usage(const std::string& problem) {
    err << "ошибка: " << problem << "\n"
        << "Справка: tallyscope-cli --help\n";
    return kExitUsage;
}

int Context::fail(const Error& error) {
    if (error.is(kTargetRefused)) return usage(error.message());
    err << error.message() << "\n";
    return kExitFailure;
}

}  // namespace ts::cli
