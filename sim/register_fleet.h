// Many simulated registers in one process, on consecutive TCP ports of one
// address, sharing one event loop. Each has its own serial number, MAC, FN
// and state (one state file each).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/error.h"
#include "sim/link_faults.h"
#include "sim/register.h"
#include "sim/server_loop.h"
#include "sim/tcp_server.h"

namespace ts::sim {

class RegisterFleet {
public:
    struct Member {
        explicit Member(RegisterOptions options) : reg(std::move(options)) {}
        SimRegister reg;
        LinkFaults faults;
        std::unique_ptr<TcpServer> server;
    };

    // Register i (from 0) is `first` with the serial number, the MAC and the
    // FN's serial number counted on by i. With `stateDir` set each keeps its
    // state in "<stateDir>/<serial>.json"; `first.statePath` is then unused.
    RegisterFleet(int count, const RegisterOptions& first, const std::string& stateDir);
    ~RegisterFleet();
    RegisterFleet(const RegisterFleet&) = delete;
    RegisterFleet& operator=(const RegisterFleet&) = delete;

    // Loads each register's state file, creating the folder when needed.
    Error restore();
    // Listens on firstPort, firstPort + 1, ...; port 0 finds a free run of
    // ports (for many registers below the system's client ports).
    Error start(const std::string& host, int firstPort);
    void stop();

    int firstPort() const;
    size_t size() const { return members_.size(); }
    Member& at(size_t i) { return *members_[i]; }

private:
    Error startAt(const std::string& host, int firstPort);

    std::string stateDir_;
    std::shared_ptr<ServerLoop> loop_ = std::make_shared<ServerLoop>();
    std::vector<std::unique_ptr<Member>> members_;
};

// "0493001234" counted on by `by`, keeping its width; a text that is no
// number stays as it is.
std::string countedSerial(const std::string& serial, int by);

}  // namespace ts::sim
