// What a simulated register does with one command: the transports (TCP and
// pseudo-terminal) hand it the command text and send back what it returns.
#pragma once

#include <string>

namespace ts::sim {

class CommandHandler {
public:
    virtual ~CommandHandler() = default;
    // UTF-8 command text in, UTF-8 answer text out. Called from the transport
    // threads, possibly at the same time: implementations lock their state.
    // An empty answer means no answer at all (the register is restarting).
    virtual std::string handle(const std::string& command) = 0;
};

}  // namespace ts::sim
