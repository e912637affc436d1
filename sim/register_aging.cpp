// A register in service and what time does to it: documents waiting for the
// OFD, an FN near the end of its validity or raising its warning flags, a
// clock drifting away, a shift left open. The health checks meet every finding through these.
#include "driver/rnm.h"
#include "sim/fiscal_documents.h"
#include "sim/register.h"
#include "sim/register_core.h"

namespace ts::sim {

// A registration as the registration tab sends it, for the register's own
// serial number.
std::string registrationCommand(const std::string& serial, const std::string& inn) {
    const std::string rnm = driver::calculateRNM("0000000001", inn, serial);
    return "<REG BASE='0' T1062='0'>"
           "<T1048>ООО «Ромашка»</T1048>"
           "<T1009>г. Москва, ул. Примерная, д. 1</T1009>"
           "<T1187>Магазин</T1187>"
           "<T1046>ОФД (симулятор)</T1046>"
           "<T1017>7704211201</T1017>"
           "<T1018>" + inn + "</T1018>"
           "<T1037>" + rnm + "</T1037>"
           "</REG>";
}

namespace {

constexpr int64_t kSecondsPerDay = 24 * 60 * 60;
constexpr int64_t kSecondsPerHour = 60 * 60;

}  // namespace

Error SimRegister::fiscalize(const std::string& inn) {
    const RegisterState now = state();
    if (now.fn.phase != kPhaseReady) return {};
    // Through the command itself, so the register is exactly as a real
    // registration leaves it.
    const std::string answer = handle(registrationCommand(now.identity.serial, inn));
    if (answer.rfind("<ERROR", 0) == 0) return Error("регистрация не выполнена: " + answer);
    return {};
}

void SimRegister::ageOldestUnsent(int days) {
    std::lock_guard lock(mu_);
    RegisterState& s = device_->state;
    if (s.unsent.empty()) addUnsentLocked(1);
    for (ArchiveDocument& doc : s.archive) {
        // Measured on this computer's clock, whatever the register's says.
        if (doc.number == s.unsent.front()) doc.wallTime = hostWallSeconds() - days * kSecondsPerDay;
    }
    saveLocked();
}

void SimRegister::setFnDaysLeft(int days) {
    std::lock_guard lock(mu_);
    device_->state.fn.valid = deviceDate(hostWallSeconds() + days * kSecondsPerDay);
    saveLocked();
}

void SimRegister::setFnFlags(unsigned flags) {
    std::lock_guard lock(mu_);
    device_->state.fn.flags = flags;
    saveLocked();
}

void SimRegister::skewClock(int64_t seconds) {
    std::lock_guard lock(mu_);
    device_->state.clockOffset = seconds;
    saveLocked();
}

void SimRegister::ageOpenShift(int hours) {
    // Through the command itself, so the shift opens with its document.
    if (!state().shift.open) (void)handle("<Do SHIFT='OPEN'/>");
    std::lock_guard lock(mu_);
    ShiftState& shift = device_->state.shift;
    if (!shift.open) return;  // a closed FN opens none
    shift.openedAt = device_->now() - hours * kSecondsPerHour;
    saveLocked();
}

}  // namespace ts::sim
