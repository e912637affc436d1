#include "sim/register.h"

#include "sim/link_faults.h"

namespace ts::sim {

std::string SimRegister::handle(const std::string& command) {
    std::lock_guard lock(mu_);
    if (command == "<GET DEV='?'/>") return "<ANS DEV='" + identity_.model + "'/>";
    if (command == "<GET VER='?'/>") {
        return "<ANS VER='" + identity_.firmware + "' SERIAL='" + identity_.serial + "' MAC='" +
               identity_.mac + "'/>";
    }
    return errorAnswerText({"99", "", "", ""});
}

}  // namespace ts::sim
