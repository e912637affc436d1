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

// The user's INN of a register fiscalize() registers when given none.
inline constexpr const char* kFiscalizedInn = "7712345678";

struct RegisterOptions {
    Identity identity;
    // The serial number of the FN the register comes with; empty: the factory's.
    std::string fnSerial;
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
    // The archive blocks of document `number` are read with broken hex data
    // until clearFaults(): reading that document fails, the others read.
    void damageDocument(int64_t number);
    void clearFaults();
    // Like a power cut and restart: the power flag reads 0 and whatever was in
    // progress (an open receipt, an OFD read) is gone.
    void powerLoss();
    // Adds `count` receipts the OFD has not confirmed yet.
    void addUnsentDocuments(int count);
    // A fresh FN whose archive holds `count` documents of a register in
    // service (archive_generator.h), registered; the same count, the same archive.
    void generateArchive(int64_t count);

    // A register in service: registered as the registration tab does it,
    // for the user's `inn` with an RNM that fits, unless it is past that
    // phase already. The registration report then waits for the OFD like any
    // document.
    Error fiscalize(const std::string& inn = kFiscalizedInn);
    // What time does to a register in service (register_aging.cpp). The
    // oldest document waiting for the OFD was made `days` ago (a receipt is
    // made first when none waits).
    void ageOldestUnsent(int days);
    // The FN's validity ends `days` after today (before it when negative).
    void setFnDaysLeft(int days);
    // The FN's warning flags, the bit set FLAG of its status reports.
    void setFnFlags(unsigned flags);
    // The clock runs `seconds` ahead of this computer's (behind when negative).
    void skewClock(int64_t seconds);
    // The shift has been open `hours` by the register's clock (one is
    // opened first when none is).
    void ageOpenShift(int hours);

    // For tests and the program.
    RegisterState state() const;
    std::vector<std::string> paperLines() const;

private:
    void saveLocked();
    void addUnsentLocked(int count);

    mutable std::mutex mu_;
    RegisterOptions options_;
    std::unique_ptr<Device> device_;
    std::vector<std::pair<std::string, int>> failures_;
};

}  // namespace ts::sim
