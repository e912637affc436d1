// A fault of the simulated register as the command line gives it
// (tallyscope-sim --fault SPEC, repeatable):
//
//   KIND[:VALUE][*TIMES][@PREFIX]
//
// KIND says what happens (the table in fault_spec.cpp, printed by --help),
// VALUE is its number where it takes one (an error code, bytes,
// milliseconds), TIMES how many commands meet it (every one when not given),
// PREFIX the start of the commands it meets (every command when not given;
// it may hold any character, "@" included). Examples:
//   lose@<Do SHIFT='OPEN'        the shift opens, its answer is lost
//   error-after:50*1@<REG        the first registration is made, then answered with error 50
//   late:3000@<MAKE REPORT='Z'   the Z report is answered at once and made 3 s later
#pragma once

#include <cstdint>
#include <string>

#include "common/error.h"
#include "sim/fault_rules.h"
#include "sim/link_faults.h"
#include "sim/register.h"

namespace ts::sim {

struct FaultSpec;

// One kind of fault: its name and value on the command line, and who carries it.
struct FaultKind {
    const char* name;
    const char* valueName;  // nullptr: the kind takes no value
    int64_t lowest, highest;
    bool prefixed;  // false: the kind meets one command of its own and takes no @PREFIX
    const char* usage;
    void (*apply)(LinkFaults& link, SimRegister& reg, const FaultSpec& fault);
};

struct FaultSpec {
    const FaultKind* kind = nullptr;
    int64_t value = 0;
    int times = kEveryTime;
    std::string prefix;
};

// The error says what is wrong with `text`, in the words of the usage text.
Result<FaultSpec> parseFaultSpec(const std::string& text);
// Gives the fault to the link or to the register, whichever carries it.
void applyFault(const FaultSpec& fault, LinkFaults& link, SimRegister& reg);
// One line per kind for the usage text: "  lose ...   what it does".
std::string faultKindsUsage();

}  // namespace ts::sim
