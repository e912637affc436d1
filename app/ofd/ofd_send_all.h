// Sending every waiting document to the OFD, one transfer after another, as
// one action: progress after each, a stop between documents, and a failure
// told with the road check's cause and next step.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/ofd/ofd_check.h"
#include "app/ofd/ofd_transfer.h"
#include "common/error.h"
#include "driver/driver.h"

namespace ts::app {

struct SendAllOptions {
    OfdTransferOptions transfer;
    // After each document sent and once at the start: sent so far, of the total. May be empty.
    std::function<void(int64_t sent, int64_t total)> onProgress;
    // Each transfer's own result, the last one saying that nothing is left. May be empty.
    std::function<void(const OfdTransferResult&)> onDocument;
    // Asked before each document; true stops after the one being sent. May be empty.
    std::function<bool()> stopRequested;
    // After a failure the road check finds its cause (reads of the register and
    // connections to the OFD: the command line leaves that to `ofd check`).
    bool adviseOnFailure = true;
    OfdCheckOptions check;
};

struct SendAllOutcome {
    int64_t sent = 0;
    int64_t total = 0;  // waiting when the sending began (more if more came meanwhile)
    bool stopped = false;
    Error failure;       // the first failure, as the transfer gave it
    std::string advice;  // the road check's cause and next step for it; empty when it found none

    bool nothingToSend() const { return total == 0 && !failure; }
    // "Отправлено документов: 3 из 3", or what was sent and why the rest was not.
    std::string text() const;
};

SendAllOutcome sendAllUnsent(driver::Driver& device, const SendAllOptions& options = {});

}  // namespace ts::app
