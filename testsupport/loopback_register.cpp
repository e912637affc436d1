#include "testsupport/loopback_register.h"

#include <algorithm>

#include "testsupport/loopback_config.h"

namespace ts::testsupport {

LoopbackRegister::LoopbackRegister(sim::RegisterOptions options) : reg(std::move(options)) {}

LoopbackRegister::~LoopbackRegister() { stop(); }

Error LoopbackRegister::start() { return server.start("127.0.0.1", 0); }

void LoopbackRegister::stop() { server.stop(); }

std::string LoopbackRegister::target() const { return "127.0.0.1:" + std::to_string(port()); }

std::vector<std::string> LoopbackRegister::commandsSince(size_t first) const {
    const auto all = commands();
    // Clamping first keeps a too-large value from running past the end; it gives an empty list.
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())), all.end()};
}

void LoopbackRegister::setTwist(Twist twist) {
    std::lock_guard lock(twistMu_);
    twist_ = std::move(twist);
}

std::string LoopbackRegister::answer(const std::string& command) {
    Twist twist;
    {
        // The twist is copied under the lock and run outside it, so a setTwist from the test never
        // races with the server thread.
        std::lock_guard lock(twistMu_);
        twist = twist_;
    }
    const Execute execute = [&] { return reg.handle(command); };
    return twist ? twist(command, execute) : execute();
}

driver::Config LoopbackRegister::config(int64_t timeoutMs) const { return loopbackConfig(port(), timeoutMs); }

}  // namespace ts::testsupport
