// A registration report as a real test FN sent it (layout in data/README.md).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace ts::ofd::testing {

inline std::vector<std::uint8_t> realFnMessage() {
    std::ifstream in(std::string(OFDCLIENT_TEST_DATA) + "/fn-registration-report.hex");
    EXPECT_TRUE(in) << "test data missing";
    std::string hex, line;
    while (std::getline(in, line)) hex += line;
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

}  // namespace ts::ofd::testing
