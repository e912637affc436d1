/*
 * Builds the sample registration field by field, and its JSON through the request's nlohmann
 * conversion.
 */
#include "testsupport/sample_registration.h"

#include "driver/record_json.h"
#include "driver/rnm.h"
#include "sim/register_state.h"

namespace ts::testsupport {

driver::RegistrationRequest sampleRegistration() {
    driver::RegistrationRequest r;
    r.Inn = kSampleInn;
    // Order number "1", the INN, and the serial of a default-built sim::Identity.
    r.RNM = driver::calculateRNM("1", r.Inn, sim::Identity{}.serial);
    r.FfdVer = "4";
    r.TaxSystems = "1";
    r.OrgName = "ООО Ромашка";
    r.Address = "г. Москва";
    r.Place = "Магазин";
    r.OfdName = "ОФД-Я";
    r.OfdInn = "7704358518";
    r.FnsSite = "www.nalog.gov.ru";
    r.SenderEmail = "kkt@example.ru";
    return r;
}

// The conversion comes from the to_json that record_json.h provides.
nlohmann::json sampleRegistrationJson() { return nlohmann::json(sampleRegistration()); }

}  // namespace ts::testsupport
