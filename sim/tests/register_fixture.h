// The simulated register on a loopback TCP port, driven by the real driver.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "driver/rnm.h"
#include "driver/orvek_driver.h"
#include "testsupport/loopback_register.h"
#include "testsupport/sample_registration.h"

namespace ts::sim::test {

// The sample registration with texts that need escaping and more systems and modes.
inline driver::RegistrationRequest sampleRequest() {
    driver::RegistrationRequest r = testsupport::sampleRegistration();
    r.TaxSystems = "0,1";
    r.Service = true;
    r.Marking = true;
    r.Encryption = true;
    r.PawnShop = true;
    r.OrgName = "ООО \"Ромашка\" & сыновья";
    r.Address = "г. Москва, ул. Ленина, д. 1";
    r.Place = "Магазин 'У дома'";
    return r;
}

// Fails the test with the text when `err` is set.
#define TS_ASSERT_OK(expr)                                  \
    do {                                                    \
        const ::ts::Error tsErr_ = (expr);                  \
        ASSERT_FALSE(tsErr_) << #expr ": " << tsErr_.message(); \
    } while (0)

// The register on loopback with a driver, `dev`, that waits long for answers.
class RegisterOverTcp : public testsupport::LoopbackRegisterTest {
protected:
    explicit RegisterOverTcp(RegisterOptions options = {}) : LoopbackRegisterTest(std::move(options), 10000) {}

    // The register's answer to one command, for refusals the driver has no
    // operation for.
    std::string errorOf(const std::string& command) {
        auto answer = dev->sendCommand(command);
        return answer.ok() ? "" : answer.error().message();
    }

    SimRegister& reg = loopback.reg;
    LinkFaults& faults = loopback.faults;
};

// "Ошибка ККТ #20: ..." starts with this for code 20.
inline std::string deviceError(int code) { return "Ошибка ККТ #" + std::to_string(code) + ":"; }

}  // namespace ts::sim::test
