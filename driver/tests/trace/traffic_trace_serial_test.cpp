// The trace of the serial link, over a pseudo-terminal.
#include <gtest/gtest.h>

#include "driver/device_link.h"
#include "driver/serial_frame.h"
#include "driver/text_encoding.h"
#include "driver/trace/traffic_trace.h"
#include "testsupport/serial_device.h"
#include "testsupport/trace_lines.h"

using namespace ts::driver;
using nlohmann::json;
using ts::testsupport::eventBytes;
using ts::testsupport::eventsNamed;
using ts::testsupport::joinedBytes;
using ts::testsupport::traceLines;
using ts::testsupport::SerialLinkDevice;

namespace {

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

TEST(TrafficTraceOfLink, SerialTxIsTheFrameAndRxEveryChunk) {
    // Longer than one read takes (256 bytes), in pieces besides.
    std::string model;
    // 300 Cyrillic letters make an answer longer than one 256-byte read, and setChunked makes the
    // device send it in pieces.
    for (int i = 0; i < 300; ++i) model += "Ф";
    SerialLinkDevice device([&](const std::string&) { return "<ANS DEV='" + model + "'/>"; });
    device.faults.setChunked(5);
    ASSERT_FALSE(device.start());
    auto trace = std::make_shared<TrafficTrace>("tallyscope-cli");
    trace->keepInMemory(1 << 20);
    Config config = device.config();
    config.trace = trace;
    DeviceLink link(config);
    ASSERT_FALSE(link.Connect());
    const auto answer = link.sendCommand("<GET DEV='?'/>");
    ASSERT_TRUE(answer.ok()) << answer.error().message();

    const auto events = eventsNamed(traceLines(trace->kept().text), "");
    ASSERT_FALSE(events.empty());
    // The link is named by kind, the pseudo-terminal path and the speed.
    EXPECT_EQ(events[0]["link"], "serial " + device.server.slavePath() + " 115200");
    const auto tx = eventsNamed(events, "tx");
    ASSERT_EQ(tx.size(), 1u);
    // On a serial link the tx is the whole frame as written, which is not text, so it is stored as
    // hex.
    EXPECT_EQ(tx[0]["hex"], toHexUpper(buildSerialFrame(bytesOf("<GET DEV='?'/>"))));
    const auto rx = eventsNamed(events, "rx");
    EXPECT_GE(rx.size(), 2u);
    // One rx per read, so no rx can exceed the 256-byte read size, and an answer of 300 letters
    // needs at least two.
    for (const json& e : rx) EXPECT_LE(eventBytes(e).size(), 256u) << "one event per read";
    const std::string read = joinedBytes(rx);
    const std::string text(answer.value().begin(), answer.value().end());
    EXPECT_EQ(read.substr(0, text.size()), text) << "the answer, then its end and check byte";
    // The joined rx bytes are the answer plus exactly two more: the end byte and the check byte
    // after it.
    EXPECT_EQ(read.size(), text.size() + 2);
}
