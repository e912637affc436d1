// Pushing the first unsent fiscal document from the FN to the OFD and
// writing the OFD's receipt back into the FN.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "common/error.h"
#include "driver/driver.h"

namespace ts::app {

struct OfdTransferResult {
    bool Success = false;
    int64_t DocumentsSent = 0;
    std::string ErrorMessage;
};

struct OfdTransferOptions {
    // The OFD client's settings and the limit of the whole send.
    std::chrono::milliseconds clientTimeout{std::chrono::seconds(300)};
    int retryCount = 3;
    std::chrono::milliseconds retryInterval{std::chrono::seconds(5)};
    std::chrono::milliseconds sendLimit{std::chrono::seconds(300)};
    // Called with the unsent count read after a sent document (the
    // ofdCountLabel of the window); may be empty.
    std::function<void(int64_t unsent)> onUnsentCount;
};

// One document per call; a second call for the same driver while one runs is
// refused at once, since the device lock guards single commands only.
Result<OfdTransferResult> SendFirstUnsentDocument(driver::Driver& driver,
                                                  const OfdTransferOptions& options = {});

// The FFD version text for a built message, from the FN status's Ffd.
std::string resolveFFDVersion(const std::string& ffd);

}  // namespace ts::app
