// A registration report as a real test FN sent it (layout in data/README.md).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "common/bytes.h"
#include "driver/text_encoding.h"
#include "testsupport/temp_dir.h"

namespace ts::ofd::testing {

inline Bytes realFnMessage() {
    std::string hex = testsupport::fileText(std::string(OFDCLIENT_TEST_DATA) + "/fn-registration-report.hex");
    std::erase_if(hex, [](unsigned char c) { return std::isspace(c) != 0; });
    const Result<Bytes> message = driver::fromHex(hex);
    EXPECT_TRUE(message.ok() && !message.value().empty()) << "test data missing or damaged";
    return message.ok() ? message.value() : Bytes{};
}

}  // namespace ts::ofd::testing
