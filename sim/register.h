// The simulated Orvek register: its state and its answers to commands.
#pragma once

#include <mutex>
#include <string>

#include "sim/command_handler.h"

namespace ts::sim {

struct Identity {
    std::string model = "Orvek-01Ф";
    std::string firmware = "3.2.17";
    std::string serial = "0493001234";
    std::string mac = "00-22-00-4A-1B-2C";
};

class SimRegister : public CommandHandler {
public:
    SimRegister() = default;
    explicit SimRegister(Identity identity) : identity_(std::move(identity)) {}

    std::string handle(const std::string& command) override;

private:
    std::mutex mu_;
    Identity identity_;
};

}  // namespace ts::sim
