// One registration that the simulated register accepts, for the tests of
// every layer; a test changes on top of it only what it is about.
#pragma once

#include <nlohmann/json.hpp>

#include "driver/records.h"

namespace ts::testsupport {

// A test register's INN: its control digits do not add up (4, not 0), which
// the registration's question warns of.
inline constexpr const char* kSampleInn = "1234567890";

// A shop on the simplified tax system (code 1), FFD 1.2 (code 4), with its OFD,
// the tax service's site and the sender's e-mail; its RNM made for the
// simulated register's serial number, order number 1.
driver::RegistrationRequest sampleRegistration();

// The same request as the command line reads it from a file.
nlohmann::json sampleRegistrationJson();

}  // namespace ts::testsupport
