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
#include "sim/fault_rules.h"
#include "sim/register_state.h"

namespace ts::sim {

struct Device;
class Command;
struct Route;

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

    // Faults of the register itself (those of its link are in link_faults.h).
    // Like those, a fault meets the commands starting with its prefix (an
    // empty one meets every command), `times` of them or every one until
    // clearFaults().
    //
    // Commands whose text starts with `prefix` get the error answer
    // `errorNo` until clearFaults().
    void failCommands(const std::string& prefix, int errorNo);
    // The archive blocks of document `number` are read with broken hex data
    // until clearFaults(): reading that document fails, the others read.
    void damageDocument(int64_t number);
    // The command is answered at once, as it will be answered, but carried
    // out only `delay` later: until then every command sees the register as
    // before it (the FN's last document number unchanged), and commands that
    // come meanwhile are carried out first. Its document is dated when the
    // command came, so its number and fiscal sign are those of the answer
    // unless another document came first. A command that is late is not lost
    // by clearFaults().
    void carryOutLate(const std::string& prefix, std::chrono::milliseconds delay, int times = kEveryTime);
    // Carries out the late commands now, whatever their delay.
    void carryOutLateNow();
    // Right before the command is carried out, another cashier sells at the
    // register: makeCashierReceipt(). A command that meets the fault uses one
    // of its times whether or not the receipt could be made.
    void cashierBefore(const std::string& prefix, int times = kEveryTime);
    // A cash receipt (document type 3: a sale of 100.00 in cash by another
    // cashier) in the archive with its fiscal sign, printed and counted in the
    // shift, as if someone had sold at the register between two commands.
    // False, with nothing made, when no shift is open, the FN is not in its
    // fiscal phase or a receipt of the program's is under way.
    bool makeCashierReceipt();
    // The FN status (<GET INFO='F'/>) is answered without LAST, the number of
    // the last document, `times` times.
    void omitLastDocumentNumber(int times = kEveryTime);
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
    // A command answered and waiting to be carried out.
    struct LateCommand {
        std::string command;
        std::chrono::steady_clock::time_point due;
        int64_t deviceTime = 0;  // the register's clock when it came
    };

    void saveLocked() const;
    void addUnsentLocked(int count);
    bool cashierReceiptLocked();
    // Carries out the late commands whose time has come (all with `all`),
    // in the order they are due. Every entry point runs it first, so a late
    // command is carried out before anything can see the register after its
    // delay.
    void runLateLocked(bool all = false) const;
    std::string answerLateLocked(const std::string& command, const Command& parsed, const Route& route,
                                 std::chrono::milliseconds delay);

    mutable std::mutex mu_;
    RegisterOptions options_;
    std::unique_ptr<Device> device_;
    std::vector<std::pair<std::string, int>> failures_;
    FaultRules<std::chrono::milliseconds> lateCommands_;
    FaultRules<bool> cashiers_;
    FaultRules<bool> hiddenLastNumbers_;
    mutable std::vector<LateCommand> late_;
};

}  // namespace ts::sim
