/*
 * Tests the traffic trace, a JSON Lines record of what went over a link: one header line, then one
 * line per event (connect, tx, rx, error, identity, disconnect), each with milliseconds since the
 * start and the link's name. A TrafficTrace can write to a file as events happen, keep a bounded
 * copy in memory, or both. DeviceLink and OrvekDriver receive it as a shared pointer through
 * Config::trace and report their own traffic into it. The first tests drive the trace directly;
 * the later ones run a link against the simulated register or a raw TCP peer and read the events
 * back.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <thread>

#include "common/error_kinds.h"
#include "common/version.h"
#include "driver/device_link.h"
#include "driver/orvek_driver.h"
#include "driver/text_encoding.h"
#include "driver/trace/traffic_trace.h"
#include "testsupport/loopback_config.h"
#include "testsupport/loopback_register.h"
#include "testsupport/raw_tcp_peer.h"
#include "testsupport/temp_dir.h"
#include "testsupport/trace_lines.h"

using namespace ts::driver;
using nlohmann::json;
using ts::testsupport::eventBytes;
using ts::testsupport::eventsNamed;
using ts::testsupport::joinedBytes;
using ts::testsupport::traceLines;
using ts::testsupport::closedLoopbackPort;
using ts::testsupport::fileText;
using ts::testsupport::loopbackConfig;
using ts::testsupport::LoopbackRegister;
using ts::testsupport::RawTcpPeer;
using ts::testsupport::TempDir;

namespace {

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The event name of each line, or empty for a line without one.
std::vector<std::string> names(const std::vector<json>& events) {
    std::vector<std::string> n;
    for (const json& e : events) n.push_back(e.value("event", ""));
    return n;
}

// The last event of a trace kept in memory.
json lastKept(const TrafficTrace& trace) { return traceLines(trace.kept().text).back(); }

}  // namespace

// A person reads the bytes as text where they are text; anything else is hex.
TEST(TrafficTrace, BytesAreTextOrHex) {
    // A byte string and the one key its value must be stored under.
    struct Case {
        const char* name;
        std::string bytes;
        const char* key;
        std::string value;
    };
    // Bytes are stored as text when they read as Windows-1251 text, tab, CR and LF included; a
    // frame with control bytes, a block separator, DEL or the unassigned byte 0x98 sends them to
    // hex.
    const Case cases[] = {
        {"command", "<GET DATE='?'/>", "text", "<GET DATE='?'/>"},
        {"Windows-1251 letter", "<ANS DEV='Orvek-01\xD4'/>", "text", "<ANS DEV='Orvek-01Ф'/>"},
        {"tab and line ends", "<A>\t\r\n</A>", "text", "<A>\t\r\n</A>"},
        {"quotes and backslash", "<A B=\"1\\2\"/>", "text", "<A B=\"1\\2\"/>"},
        {"empty", "", "text", ""},
        {"serial frame", std::string("\x02\x06\x00<CUT/>\x03\x68", 11), "hex", "020600" "3C4355542F3E" "0368"},
        {"block separator", "<OK/>\x17", "hex", "3C4F4B2F3E17"},
        {"delete", "\x7F", "hex", "7F"},
        {"byte with no character", "\x98", "hex", "98"},
    };
    TrafficTrace trace("tallyscope-cli");
    trace.keepInMemory(1 << 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases go into one trace; lastKept reads back just the line each one added.
        trace.sent("tcp 127.0.0.1:8200", bytesOf(c.bytes));
        const json e = lastKept(trace);
        ASSERT_TRUE(e.contains(c.key)) << e.dump();
        EXPECT_EQ(e[c.key], c.value);
        // Exactly four keys, so the bytes never appear as both text and hex.
        EXPECT_EQ(e.size(), 4u) << "ms, link, event and one form of the bytes: " << e.dump();
    }
}

TEST(TrafficTrace, FileHasTheHeaderAndEachEventAsItHappens) {
    TempDir dir;
    const std::string path = dir.file("trace.jsonl");
    TrafficTrace trace("tallyscope-cli");
    // recordToFile returns an Error that is false on success, and the header is in the file before
    // any event.
    ASSERT_FALSE(trace.recordToFile(path));
    const std::string link = "serial /dev/pts/3 115200";

    trace.connected(link);
    // Already in the file while the trace is still open: nothing waits for a close.
    auto lines = traceLines(fileText(path));
    // The header plus the connect event.
    ASSERT_EQ(lines.size(), 2u);
    const json& header = lines[0];
    EXPECT_EQ(header["trace"], 1);
    EXPECT_EQ(header["program"], "tallyscope-cli");
    EXPECT_EQ(header["version"], ts::kVersion);
    // started is local time to the second, with its UTC offset.
    EXPECT_TRUE(std::regex_match(header["started"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")))
        << header.dump();

    trace.sent(link, bytesOf("<GET DEV='?'/>"));
    trace.received(link, bytesOf("<ANS DEV="));
    trace.received(link, bytesOf("'Orvek'/>"));
    trace.failed(link, ts::Error("нет ответа от ККТ", ts::kErrorNoAnswer));
    // identity is recorded without a link; its line carries an empty link, as checked below.
    trace.identified({{"model", "Orvek-01Ф"}, {"serial", "0493001234"}});
    trace.disconnected(link);

    lines = traceLines(fileText(path));
    const auto events = eventsNamed(lines, "");
    EXPECT_EQ(names(events),
              (std::vector<std::string>{"connect", "tx", "rx", "rx", "error", "identity", "disconnect"}));
    int64_t ms = 0;
    for (const json& e : events) {
        ASSERT_TRUE(e.is_object()) << "every line parses";
        // ms never goes back from one event to the next.
        EXPECT_GE(e["ms"].get<int64_t>(), ms);
        ms = e["ms"].get<int64_t>();
        EXPECT_EQ(e["link"], e["event"] == "identity" ? "" : link);
    }
    EXPECT_EQ(events[1]["text"], "<GET DEV='?'/>");
    EXPECT_EQ(events[3]["text"], "'Orvek'/>");
    EXPECT_EQ(events[4]["error"], "нет ответа от ККТ");
    EXPECT_EQ(events[4]["kind"], ts::kErrorNoAnswer);
    EXPECT_EQ(events[5]["identity"]["serial"], "0493001234");
    // The identity is also kept on the trace object for reading back.
    EXPECT_EQ(trace.identity()["model"], "Orvek-01Ф");
}

// The window's links record from several threads at once (a command and the power poll).
TEST(TrafficTrace, ManyThreadsWriteWholeLinesInTimeOrder) {
    TempDir dir;
    const std::string path = dir.file("trace.jsonl");
    TrafficTrace trace("tallyscope");
    ASSERT_FALSE(trace.recordToFile(path));
    trace.keepInMemory(1 << 20);
    // Four threads of 300 events each, recorded at once to both the file and memory.
    constexpr int kThreads = 4, kEvents = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&trace, t] {
            const std::string link = "tcp 127.0.0.1:" + std::to_string(8200 + t);
            for (int i = 0; i < kEvents; ++i) trace.received(link, bytesOf("<N I='" + std::to_string(i) + "'/>"));
        });
    }
    for (auto& th : threads) th.join();

    // Both outputs must hold all 1200 events as whole lines, times never falling, and each link's
    // events in the order its thread sent them; next counts per link.
    for (const std::string& text : {fileText(path), trace.kept().text}) {
        const auto events = eventsNamed(traceLines(text), "");
        ASSERT_EQ(events.size(), size_t(kThreads * kEvents));
        std::map<std::string, int> next;
        int64_t ms = 0;
        for (const json& e : events) {
            ASSERT_TRUE(e.is_object());
            EXPECT_GE(e["ms"].get<int64_t>(), ms) << "times in the order of the lines";
            ms = e["ms"].get<int64_t>();
            EXPECT_EQ(e["text"], "<N I='" + std::to_string(next[e["link"]]++) + "'/>") << "each link in its order";
        }
    }
}

// Whatever a port or an error is called, its line stays JSON.
TEST(TrafficTrace, NamesAndMessagesAreEscaped) {
    TrafficTrace trace("tallyscope-cli");
    trace.keepInMemory(1 << 20);
    // Backslash, quotes, Cyrillic and a control byte in a link name must be escaped so the line
    // parses and reads back the same.
    const std::string link = "serial C:\\порт \"1\"\x01 115200";
    trace.failed(link, ts::Error("ответ: <ERROR No='3'/>\n\"конец\"\t\x02"));
    trace.failed("serial \xFF\xFE 9600", ts::Error("\xD4"));  // not UTF-8: replaced, not thrown
    const auto lines = traceLines(trace.kept().text);
    // The header and the two error events.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1]["link"], link);
    EXPECT_EQ(lines[1]["error"], "ответ: <ERROR No='3'/>\n\"конец\"\t\x02");
    // Only that the line parses is checked; the replacement text is not pinned.
    EXPECT_TRUE(lines[2].is_object());
}

TEST(TrafficTrace, UnwritableFileIsAnErrorNamingIt) {
    TempDir dir;
    // The folder is never created, so opening fails, and the message must carry the path.
    const std::string path = dir.file("missing-folder/trace.jsonl");
    TrafficTrace trace("tallyscope-cli");
    const ts::Error err = trace.recordToFile(path);
    ASSERT_TRUE(err);
    EXPECT_NE(err.message().find(path), std::string::npos) << err.message();
}

TEST(TrafficTrace, MemoryKeepsTheLastEventsAndSaysWhenItCut) {
    // A bound of 2000 bytes for the kept events; the header is not counted.
    constexpr size_t kBound = 2000;
    TrafficTrace trace("tallyscope");
    trace.keepInMemory(kBound);
    const auto command = [](int i) { return bytesOf("<GET NUMBER='" + std::to_string(i) + "'/>"); };
    for (int i = 0; i < 5; ++i) trace.sent("tcp 127.0.0.1:8200", command(i));
    TrafficTrace::Kept kept = trace.kept();
    // Five short commands fit, so nothing has been cut yet.
    EXPECT_FALSE(kept.cut);
    EXPECT_EQ(eventsNamed(traceLines(kept.text), "tx").size(), 5u);

    // 195 more exceed the bound: older events are dropped from the front, the header stays, and
    // cut is set.
    for (int i = 5; i < 200; ++i) trace.sent("tcp 127.0.0.1:8200", command(i));
    kept = trace.kept();
    EXPECT_TRUE(kept.cut);
    const auto lines = traceLines(kept.text);
    EXPECT_EQ(lines.front()["trace"], 1) << "the header stays";
    // The bytes after the header line stay within the bound yet above the bound minus 100, so no
    // more was dropped than needed.
    const size_t header = kept.text.find('\n') + 1;
    EXPECT_LE(kept.text.size() - header, kBound);
    EXPECT_GT(kept.text.size() - header, kBound - 100) << "only as many dropped as needed";
    for (const json& line : lines) EXPECT_TRUE(line.is_object());
    // The newest event survives the cut.
    EXPECT_EQ(lines.back()["text"], "<GET NUMBER='199'/>");
}

// The simulated register over TCP: every step of a session and its failures.
TEST(TrafficTraceOfLink, TcpSessionWithTheSimulator) {
    LoopbackRegister loopback;
    ASSERT_FALSE(loopback.start());
    TempDir dir;
    auto trace = std::make_shared<TrafficTrace>("tallyscope-cli");
    ASSERT_FALSE(trace->recordToFile(dir.file("trace.jsonl")));
    Config config = loopback.config(500);
    config.trace = trace;
    const std::string link = "tcp 127.0.0.1:" + std::to_string(loopback.port());
    {
        OrvekDriver dev(config);
        ASSERT_FALSE(dev.Connect());
        // GetFiscalInfo sends its own queries and records one identity event from what they
        // return.
        const auto info = dev.GetFiscalInfo();
        ASSERT_TRUE(info.ok()) << info.error().message();
        // The power poll is silent in the log, never in the trace.
        ASSERT_TRUE(dev.sendCommandSilent("<GET DEV='?'/>").ok());
        // The simulator is made to fail the next command, then to send nothing at all for the one
        // after.
        loopback.faults.failNext(1, {"12", "", "", ""});
        EXPECT_FALSE(dev.sendCommand("<GET DEV='?'/>").ok());
        loopback.faults.silenceNext(1);
        const auto silent = dev.sendCommand("<GET DEV='?'/>");
        ASSERT_FALSE(silent.ok());
        ASSERT_FALSE(dev.Disconnect());

        const auto events = eventsNamed(traceLines(fileText(dir.file("trace.jsonl"))), "");
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events.front()["event"], "connect");
        EXPECT_EQ(events.front()["link"], link);
        EXPECT_EQ(events.back()["event"], "disconnect");

        const auto tx = eventsNamed(events, "tx");
        std::vector<std::string> commands;
        for (const json& e : tx) commands.push_back(e["text"]);
        // Seven commands in order, the silent poll among them: sendCommandSilent keeps it out of
        // the log but not out of the trace.
        EXPECT_EQ(commands, (std::vector<std::string>{"<GET DEV='?'/>", "<GET VER='?'/>", "<GET REG='?'/>",
                                                      "<GET INFO='F'/>", "<GET DEV='?'/>", "<GET DEV='?'/>",
                                                      "<GET DEV='?'/>"}));

        const auto identity = eventsNamed(events, "identity");
        ASSERT_EQ(identity.size(), 1u);
        EXPECT_EQ(identity[0]["identity"]["serial"], info.value().SerialNumber);
        EXPECT_EQ(identity[0]["identity"]["model"], info.value().ModelName);
        EXPECT_EQ(identity[0]["identity"]["fn"], info.value().FnSerial);
        EXPECT_EQ(identity[0]["identity"]["inn"], info.value().Inn);
        EXPECT_FALSE(info.value().FnSerial.empty());

        // The register's error answer is an answer; only the silence is a failed exchange.
        const auto rx = eventsNamed(events, "rx");
        // The last rx is the error answer, since the silenced command brought no rx after it.
        EXPECT_NE(rx.back()["text"].get<std::string>().find("ERROR"), std::string::npos) << rx.back().dump();
        const auto errors = eventsNamed(events, "error");
        // One error event, for the silenced command only, with the message and kind the caller
        // got.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0]["error"], silent.error().message());
        EXPECT_EQ(errors[0]["kind"], silent.error().kind());
        // The trace ends with the silenced command, its failure, then Disconnect.
        EXPECT_EQ(names({events.end() - 3, events.end()}), (std::vector<std::string>{"tx", "error", "disconnect"}));
    }
    loopback.stop();
}

TEST(TrafficTraceOfLink, SplitTcpAnswerIsOneRxPerRead) {
    LoopbackRegister loopback;
    ASSERT_FALSE(loopback.start());
    auto trace = std::make_shared<TrafficTrace>("tallyscope-cli");
    trace->keepInMemory(1 << 20);
    Config config = loopback.config();
    config.trace = trace;
    DeviceLink link(config);
    // Longer than one read takes (1024 bytes), and in pieces besides.
    loopback.setTwist([](const std::string&, const LoopbackRegister::Execute&) {
        return "<ANS HEADER='" + std::string(3000, 'x') + "'/>";
    });
    loopback.faults.setChunked(700);
    const auto answer = link.sendCommand("<GET HEADER='1'/>");
    ASSERT_TRUE(answer.ok()) << answer.error().message();

    const auto rx = eventsNamed(traceLines(trace->kept().text), "rx");
    // 3016 bytes at no more than 1024 per read take at least three reads, and their bytes joined
    // equal the answer.
    EXPECT_GE(rx.size(), 3u);
    for (const json& e : rx) EXPECT_LE(eventBytes(e).size(), 1024u) << "one event per read";
    EXPECT_EQ(joinedBytes(rx), std::string(answer.value().begin(), answer.value().end()));
    loopback.stop();
}

// Over 535 bytes a TCP command goes in blocks: the tx holds them as they went.
TEST(TrafficTraceOfLink, LongTcpCommandIsOneTxWithItsSeparators) {
    std::string received;
    // The peer reads one whole command as it arrived, separators included, and answers <OK/>.
    RawTcpPeer peer([&](asio::ip::tcp::socket& s) {
        received = RawTcpPeer::readCommand(s);
        asio::error_code ec;
        asio::write(s, asio::buffer(std::string("<OK/>")), ec);
    });
    auto trace = std::make_shared<TrafficTrace>("tallyscope-cli");
    trace->keepInMemory(1 << 20);
    Config config = loopbackConfig(peer.port());
    config.trace = trace;
    DeviceLink link(config);
    // 16 + 1000 + 6 = 1022 bytes, well past the 535-byte block size.
    ASSERT_TRUE(link.sendCommand("<SET HEADER='1'>" + std::string(1000, 'x') + "</SET>").ok());

    const auto tx = eventsNamed(traceLines(trace->kept().text), "tx");
    ASSERT_EQ(tx.size(), 1u);
    // The separators between blocks make the bytes non-text, so the tx is hex, and its bytes are
    // exactly what the peer received.
    EXPECT_TRUE(tx[0].contains("hex"));
    EXPECT_EQ(eventBytes(tx[0]), received);
}

TEST(TrafficTraceOfLink, RefusedConnectionIsAnErrorWithoutConnect) {
    auto trace = std::make_shared<TrafficTrace>("tallyscope-cli");
    trace->keepInMemory(1 << 20);
    // closedLoopbackPort gives a port with nothing listening, so the connection is refused.
    Config config = loopbackConfig(closedLoopbackPort());
    config.trace = trace;
    DeviceLink link(config);
    const ts::Error err = link.Connect();
    ASSERT_TRUE(err);
    const auto events = eventsNamed(traceLines(trace->kept().text), "");
    // A failed connection writes no connect event: the only event is the error, with the message
    // Connect returned.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["event"], "error");
    EXPECT_EQ(events[0]["error"], err.message());
}
