// The simulated Orvek register: a stateful device answering the command
// language over any transport (TCP, pseudo-terminal) that hands it commands.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/error.h"
#include "sim/command_handler.h"
#include "sim/register_state.h"

namespace ts::sim {

struct Device;

struct RegisterOptions {
    Identity identity;
    // Where the factory OFD settings point (the simulated OFD of the program).
    std::string ofdHost = "127.0.0.1";
    int ofdPort = 7777;
    // JSON state, loaded by restore() and saved after every change; empty:
    // the register forgets everything when it ends.
    std::string statePath;
    // Text file the printed lines are appended to; empty: nothing written.
    std::string paperPath;
    // After a restart command the register answers nothing for this long,
    // then answers with everything it was told before (a LAN record written
    // is kept, but the register stays where it listens).
    std::chrono::milliseconds rebootDowntime{0};
};

class SimRegister : public CommandHandler {
public:
    SimRegister();
    explicit SimRegister(Identity identity);
    explicit SimRegister(RegisterOptions options);
    ~SimRegister() override;

    // Loads the state file if it exists. The register then starts as after
    // being switched on: power flag 0. A file that cannot be read or parsed is
    // an error and the register keeps its factory state.
    Error restore();

    std::string handle(const std::string& command) override;

    // Faults. Commands whose text starts with `prefix` get the error answer
    // `errorNo` until clearFaults().
    void failCommands(const std::string& prefix, int errorNo);
    void clearFaults();
    // Like a power cut and restart: the power flag reads 0 and whatever was in
    // progress (an open receipt, an OFD read) is gone.
    void powerLoss();
    // Adds `count` receipts the OFD has not confirmed yet.
    void addUnsentDocuments(int count);

    // For tests and the program.
    RegisterState state() const;
    std::vector<std::string> paperLines() const;

private:
    void saveLocked();

    mutable std::mutex mu_;
    RegisterOptions options_;
    std::unique_ptr<Device> device_;
    std::vector<std::pair<std::string, int>> failures_;
};

}  // namespace ts::sim
