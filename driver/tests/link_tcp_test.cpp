/*
 * Drives DeviceLink's TCP transport against a scripted loopback peer and checks what comes back.
 * Each socket test starts a RawTcpPeer whose handler reads the command and answers with raw bytes,
 * builds a link on that peer's port, sends one command, and checks the answer or error text, the
 * bytes the peer received, the log lines and the connection count. Handlers capture test variables
 * by reference, and the test reads them only after sendCommand has returned. The remaining tests
 * call answerComplete, RootTracker, commandMayHaveRun and sentOnlyOnce directly, with no socket.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include "driver/answer_end.h"
#include "driver/device_link.h"
#include "driver/tcp_exchange.h"
#include "testsupport/eventually.h"
#include "testsupport/log_capture.h"
#include "testsupport/loopback_config.h"
#include "testsupport/raw_tcp_peer.h"
#include "testsupport/stalled_listener.h"

using namespace ts::driver;
using ts::testsupport::eventually;
using ts::testsupport::LogCapture;
using ts::testsupport::loopbackConfig;
using ts::testsupport::RawTcpPeer;
using ts::testsupport::StalledListener;
using asio::ip::tcp;

namespace {

// Copies the answer bytes into a string so EXPECT_EQ can compare them with a literal and print
// both on failure.
std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Uses the error_code overload of asio::write, so a write to a client that has already gone fails
// quietly inside the handler instead of throwing.
void sendRaw(tcp::socket& s, const std::string& bytes) {
    asio::error_code ec;
    asio::write(s, asio::buffer(bytes), ec);
}

// Keeps the connection open until the driver closes it.
void holdOpen(tcp::socket& s) {
    // Read data is discarded; only the error that ends the loop matters. Without this the handler
    // would return and close the socket, and the answer would end at end of stream instead of at
    // its marker or the deadline.
    char buf[64];
    asio::error_code ec;
    while (!ec) s.read_some(asio::buffer(buf), ec);
}

}  // namespace

// 1200 bytes split into blocks of 535 gives 535 + 535 + 130, with one separator between each pair
// of blocks, so the peer receives 1202 bytes.
TEST(TcpLink, LongCommandGoesOutIn535ByteBlocksWithSeparators) {
    std::string received;
    RawTcpPeer peer([&](tcp::socket& s) {
        received = RawTcpPeer::readCommand(s);
        sendRaw(s, "<OK/>");
    });
    std::string command = "<SET HEADER='1'><L0 FORM='000000'>";
    // 17 is the length of the closing tail appended below, so the filler brings the command to
    // exactly 1200 bytes.
    command += std::string(1200 - command.size() - 17, 'x');
    command += "</L0></SET>      ";
    ASSERT_EQ(command.size(), 1200u);

    DeviceLink link(loopbackConfig(peer.port()));
    auto answer = link.sendCommand(command);
    ASSERT_TRUE(answer.ok()) << answer.error().message();
    EXPECT_EQ(text(answer.value()), "<OK/>");
    ASSERT_EQ(received.size(), 1202u);
    EXPECT_EQ(received[535], '\x17');
    // The second block occupies received bytes 536 to 1070, so the second separator lands at 1071.
    EXPECT_EQ(received[1071], '\x17');
    EXPECT_EQ(received.substr(0, 535), command.substr(0, 535));
    EXPECT_EQ(received.substr(536, 535), command.substr(535, 535));
    // The third block holds the last 130 command bytes, which start at command offset 1070 and at
    // received offset 1072.
    EXPECT_EQ(received.substr(1072), command.substr(1070));
}

// Boundary case for the block split: a command of exactly one block length goes out with no
// trailing separator, so separators appear only between blocks.
TEST(TcpLink, ShortCommandIsOneBlockWithoutSeparator) {
    std::string received;
    RawTcpPeer peer([&](tcp::socket& s) {
        received = RawTcpPeer::readCommand(s);
        sendRaw(s, "<OK/>");
    });
    DeviceLink link(loopbackConfig(peer.port()));
    const std::string command = "<CUT/>" + std::string(529, ' ');  // exactly 535 bytes
    ASSERT_TRUE(link.sendCommand(command).ok());
    EXPECT_EQ(received, command);
}

// How the answer's end is found, and how the peer may end the exchange.
TEST(TcpLink, AnswerEndings) {
    // For failing cases, answer holds only a prefix of the error message, because the local port
    // in the address changes from run to run.
    struct Case {
        const char* name;
        std::function<void(tcp::socket&)> peer;
        bool ok;
        std::string answer;  // or the start of the error text
    };
    const Case cases[] = {
        {"end marker with the connection still open",
         [](tcp::socket& s) { RawTcpPeer::readCommand(s); sendRaw(s, "<OK/>"); holdOpen(s); }, true, "<OK/>"},
        {"a read ending in 0x17 is not tested and the separator is dropped",
         [](tcp::socket& s) {
             RawTcpPeer::readCommand(s);
             // The 50 ms pause makes it likely that the driver's first read ends on the separator
             // byte. That read must not end the answer, and the separator must not appear in the
             // result.
             sendRaw(s, "<ANS A='1'/>\x17");
             std::this_thread::sleep_for(std::chrono::milliseconds(50));
             sendRaw(s, "<ANS B='2'/>");
             holdOpen(s);
         },
         true, "<ANS A='1'/><ANS B='2'/>"},
        {"a marker outside the last 50 bytes does not end the answer",
         [](tcp::socket& s) {
             RawTcpPeer::readCommand(s);
             // Here "/>" sits at offsets 7 and 8 of 69 bytes, 60 bytes from the end, so it falls
             // outside the window that is searched for the end.
             sendRaw(s, "<ANS><X/>" + std::string(60, 'a'));
             std::this_thread::sleep_for(std::chrono::milliseconds(50));
             sendRaw(s, "</ANS>");
             holdOpen(s);
         },
         true, "<ANS><X/>" + std::string(60, 'a') + "</ANS>"},
        {"end of stream after data gives the data",
         [](tcp::socket& s) { RawTcpPeer::readCommand(s); sendRaw(s, "<ANS DEV='x'"); }, true, "<ANS DEV='x'"},
        {"end of stream before any byte is an error",
         [](tcp::socket& s) { RawTcpPeer::readCommand(s); }, false, "read tcp 127.0.0.1:"},
        {"no end marker and no close fails at the deadline",
         [](tcp::socket& s) { RawTcpPeer::readCommand(s); sendRaw(s, "<ANS DEV='x'"); holdOpen(s); }, false,
         "read tcp 127.0.0.1:"},
        {"a read ending right after a self-closing child does not end the answer",
         [](tcp::socket& s) {
             RawTcpPeer::readCommand(s);
             // The first read ends on a self-closing child's "/>", but the root is still open, so
             // the link must wait for "</ANS>".
             sendRaw(s, "<ANS COUNT='1'><OFD DATE='2024-03-15'/>");
             std::this_thread::sleep_for(std::chrono::milliseconds(50));
             sendRaw(s, "</ANS>");
             holdOpen(s);
         },
         true, "<ANS COUNT='1'><OFD DATE='2024-03-15'/></ANS>"},
        {"a root left open after a self-closing child fails at the deadline",
         [](tcp::socket& s) { RawTcpPeer::readCommand(s); sendRaw(s, "<ANS><OFD/>"); holdOpen(s); }, false,
         "read tcp 127.0.0.1:"},
        {"an answer without end is cut at 1 MiB",
         [](tcp::socket& s) {
             RawTcpPeer::readCommand(s);
             // Sixteen of these 64 KiB blocks make the 1048576-byte limit. The loop keeps writing
             // until the link closes its side and a write fails.
             const std::string block(64 * 1024, 'a');
             asio::error_code ec;
             while (!ec) asio::write(s, asio::buffer(block), ec);
         },
         false, "ответ ККТ длиннее 1048576 байт, чтение прервано"},
    };
    for (const auto& c : cases) {
        // A fresh peer and link for each case, so no connection or buffered bytes carry over from
        // the previous case.
        RawTcpPeer peer(c.peer);
        DeviceLink link(loopbackConfig(peer.port(), 500));
        auto answer = link.sendCommand("<GET DEV='?'/>");
        ASSERT_EQ(answer.ok(), c.ok) << c.name << ": " << (answer.ok() ? "" : answer.error().message());
        if (c.ok) {
            EXPECT_EQ(text(answer.value()), c.answer) << c.name;
        } else {
            // rfind with position 0 returns 0 only when the message starts with the expected text,
            // which makes this a prefix test.
            EXPECT_EQ(answer.error().message().rfind(c.answer, 0), 0u) << c.name << ": " << answer.error().message();
        }
    }
}

TEST(TcpLink, DeviceErrorsAreDetectedAnywhereAndLogged) {
    RawTcpPeer peer([](tcp::socket& s) {
        const std::string cmd = RawTcpPeer::readCommand(s);
        // The peer picks its answer by the command's content: the POWER query gets an ERROR root,
        // and the other command gets an ANS whose attribute value is the word ERROR.
        if (cmd.find("POWER") != std::string::npos) sendRaw(s, "<ERROR No='1'/>");
        else sendRaw(s, "<ANS NAME='ERROR'/>");
    });
    LogCapture log;
    Config config = loopbackConfig(peer.port());
    config.logger = log.logger();
    DeviceLink link(config);

    auto answer = link.sendCommand("<GET DEV='?'/>");
    ASSERT_FALSE(answer.ok());
    // The answer has no No attribute, so the error number in the message is empty.
    EXPECT_EQ(answer.error().message(), "Ошибка ККТ #: неизвестная ошибка");

    // The silent path logs no traffic, but still logs error answers.
    auto power = link.sendCommandSilent("<GET POWER='?'/>");
    ASSERT_FALSE(power.ok());
    EXPECT_EQ(power.error().message(), "Ошибка ККТ #1: неизвестная операция");
    // Three lines: TX and the error RX for the first command, then only the error RX for the
    // silent one.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{">> TX: <GET DEV='?'/>", "<< RX (ERR): <ANS NAME='ERROR'/>",
                                                     "<< RX (ERR): <ERROR No='1'/>"}));
}

// The logged RX line shows the answer decoded to UTF-8, and the percent sign comes through
// literally.
TEST(TcpLink, TrafficLinesCarryUtf8Text) {
    RawTcpPeer peer([](tcp::socket& s) {
        RawTcpPeer::readCommand(s);
        sendRaw(s, "<ANS CASHIER='\xC8\xE2\xE0\xED\xEE\xE2 100%'/>");  // "Иванов 100%" in Windows-1251
    });
    LogCapture log;
    Config config = loopbackConfig(peer.port());
    config.logger = log.logger();
    DeviceLink link(config);
    ASSERT_TRUE(link.sendCommand("<GET CASHIER='?'/>").ok());
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{">> TX: <GET CASHIER='?'/>", "<< RX: <ANS CASHIER='Иванов 100%'/>"}));
}

TEST(TcpLink, EncodingFailureSendsNothing) {
    RawTcpPeer peer([](tcp::socket& s) { RawTcpPeer::readCommand(s); sendRaw(s, "<OK/>"); });
    DeviceLink link(loopbackConfig(peer.port()));
    // The emoji has no Windows-1251 form, so encoding fails before any dial and the peer counts no
    // connection.
    auto answer = link.sendCommand("<SET CASHIER='😀'/>");
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().message().rfind("ошибка кодирования в WIN-1251: ", 0), 0u);
    EXPECT_EQ(peer.connections(), 0);
}

TEST(TcpLink, ConnectProbesAndReportsFailures) {
    RawTcpPeer peer([](tcp::socket&) {});
    DeviceLink link(loopbackConfig(peer.port()));
    // The handler returns at once, so the probe's connection is accepted and closed, and Connect
    // still reports no error.
    EXPECT_FALSE(link.Connect());
    // The probe sends nothing, and every command opens its own connection.
    ASSERT_TRUE(eventually([&] { return peer.connections() >= 1; }));
    EXPECT_EQ(peer.connections(), 1);

    // The cause survives closing the socket, in the probe and in a command.
    DeviceLink refused(loopbackConfig(1));
    const ts::Error err = refused.Connect();
    ASSERT_TRUE(err);
    // Connect prefixes the dial error with its own text, while sendCommand below passes the dial
    // error through bare.
    EXPECT_EQ(err.message(), "ошибка подключения TCP: dial tcp 127.0.0.1:1: connect: Connection refused");
    auto answer = refused.sendCommand("<CUT/>");
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().message(), "dial tcp 127.0.0.1:1: connect: Connection refused");
}

// A listener whose queue is full drops new connection requests, so a dial
// to it can only end at its time-out.
TEST(TcpLink, DialGivesUpAtTheTimeout) {
    StalledListener stalled;
    DeviceLink link(loopbackConfig(stalled.port(), 300));
    // The address comes from the listener itself, so the expected text matches whatever host and
    // port it was given.
    EXPECT_EQ(link.Connect().message(), "ошибка подключения TCP: dial tcp " + stalled.address() + ": i/o timeout");
    auto answer = link.sendCommand("<CUT/>");
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().message(), "dial tcp " + stalled.address() + ": i/o timeout");
}

// The end test on whole buffers, as the simulator uses it to choose where
// it may split an answer.
TEST(TcpLink, AnswerEndsWithAMarkerAndTheRootClosed) {
    struct Case {
        const char* name;
        std::string answer;
        bool complete;
    };
    // Complete means a "/>" in the last 50 bytes and the root closed. "<RESP></RESP>" closes its
    // root but contains no "/>", so it fails the first condition.
    const Case cases[] = {
        {"self-closing root", "<OK/>", true},
        {"declaration before the root", "<?xml version='1.0'?><OK/>", true},
        {"root closed by its end tag", "<ANS><OFD A='1'/></ANS>", true},
        {"cut after a self-closing child", "<ANS><OFD A='1'/>", false},
        {"a child named like the root", "<ANS><ANS>1</ANS>", false},
        {"\"/>\" inside an attribute value", "<ANS URL='http://x/>'", false},
        {"an end tag inside a comment", "<ANS><!-- </ANS> --><X/>", false},
        {"an end tag inside character data", "<ANS><![CDATA[</ANS>]]><X/>", false},
        {"root closed after character data", "<ANS><![CDATA[<X/>]]></ANS>", true},
        {"closed root, marker beyond the last 50 bytes", "<ANS/>" + std::string(50, ' '), false},
        {"closed root of another name", "<RESP></RESP>", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(answerComplete(Bytes(c.answer.begin(), c.answer.end())), c.complete) << c.name;
    }
}

// The tracker as a read loop feeds it (the link's answers, the simulator's
// commands): the root closes on the last byte however the bytes are split.
TEST(TcpLink, RootClosesWhereverTheBytesAreSplit) {
    const std::string texts[] = {
        "<GET DEV='?'/>",
        "  <GET DEV='?' />",
        "<SET HEADER='1'><L N='1' T='a>b'/><L N='2' T=\"/>\"/></SET>",
        "<?xml version='1.0'?><!-- <not/> a command --><DO OFD='LOAD' LENGTH='2'>0A0B</DO>",
        "<A><![CDATA[</A>]]><A></A></A>",
        "<!DOCTYPE A><!---->< A/>",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // Every split point, including 0, where the first feed is empty, must leave the root open
        // until the second part arrives.
        for (std::size_t split = 0; split < text.size(); ++split) {
            RootTracker root;
            root.feed(std::string_view(text).substr(0, split));
            EXPECT_FALSE(root.rootClosed()) << "closed after " << split;
            root.feed(std::string_view(text).substr(split));
            EXPECT_TRUE(root.rootClosed()) << "not closed, split at " << split;
        }
        RootTracker byByte;
        for (std::size_t i = 0; i < text.size(); ++i) {
            byByte.feed(std::string_view(text).substr(i, 1));
            // Fed one byte at a time, the tracker reports closed exactly at the final byte and not
            // one byte sooner.
            EXPECT_EQ(byByte.rootClosed(), i + 1 == text.size()) << "byte " << i;
        }
        // Once closed, the tracker stays closed whatever follows.
        byByte.feed("<more>");
        EXPECT_TRUE(byByte.rootClosed()) << "stays closed";
    }
    // Each input leaves the root open, or hides its only "/>" inside an attribute value, comment,
    // CDATA section or processing instruction.
    for (const char* unfinished : {"<A>", "<A><B/>", "<A B='/>'", "<!-- <A/> -->", "<![CDATA[<A/>]]>", "<?pi <A/> ?>"}) {
        RootTracker root;
        root.feed(unfinished);
        EXPECT_FALSE(root.rootClosed()) << unfinished;
    }
}

TEST(TcpLink, Ipv6LiteralsAreDialledInBrackets) {
    // Skipped on hosts without an IPv6 loopback, since the link then has nothing to dial at "::1".
    if (!ts::testsupport::ipv6LoopbackAvailable()) GTEST_SKIP() << "no IPv6 loopback here";
    RawTcpPeer peer([](tcp::socket& s) { RawTcpPeer::readCommand(s); sendRaw(s, "<OK/>"); }, true);
    DeviceLink link(loopbackConfig(peer.port(), 2000, "::1"));
    auto answer = link.sendCommand("<CUT/>");
    ASSERT_TRUE(answer.ok()) << answer.error().message();
}

TEST(Link, DefaultsAndUnknownConnectionType) {
    Config config;
    config.ConnectionType = 1;
    // ConnectionType 1 is not a type the link knows, so Connect, sendCommand and Disconnect all
    // run on a link that cannot reach a device.
    DeviceLink link(config);
    // link.config() reports default BaudRate and Timeout, even though the test never set them.
    EXPECT_EQ(link.config().BaudRate, 115200);
    EXPECT_EQ(link.config().Timeout, 3000);
    const ts::Error err = link.Connect();
    ASSERT_TRUE(err);
    EXPECT_EQ(err.message(), "неизвестный тип подключения: 1");
    EXPECT_FALSE(link.sendCommand("<CUT/>").ok());
    // Disconnect on a link that never connected still returns no error.
    EXPECT_FALSE(link.Disconnect());
}

// What a failure tells the caller about the command: never sent (the register
// cannot have it), refused by the register, or sent with its answer lost (the
// register may have carried it out, and a fiscal command must be checked
// before it is repeated).
TEST(TcpLink, FailuresSayWhetherTheCommandMayHaveRun) {
    struct Case {
        const char* name;
        // The flags say whether the error carries kErrorNotSent and whether commandMayHaveRun
        // reports that the register may have executed the command.
        std::function<void(tcp::socket&)> peer;  // empty: nothing listens
        bool notSent;
        bool mayHaveRun;
    };
    const Case cases[] = {
        {"nothing listens", nullptr, true, false},
        {"refused by the register", [](tcp::socket& s) {
             RawTcpPeer::readCommand(s);
             sendRaw(s, "<ERROR No='21'/>");
         }, false, false},
        {"closed after the command", [](tcp::socket& s) { RawTcpPeer::readCommand(s); }, false, true},
        {"silent past the deadline", [](tcp::socket& s) {
             RawTcpPeer::readCommand(s);
             holdOpen(s);
         }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<RawTcpPeer> peer;
        if (c.peer) peer = std::make_unique<RawTcpPeer>(c.peer);
        // With no handler, the link dials a closed loopback port, so the command never leaves.
        DeviceLink link(loopbackConfig(peer ? peer->port() : ts::testsupport::closedLoopbackPort(), 300));
        auto answer = link.sendCommand("<REG BASE='0' T1062='1'></REG>");
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error().is(ts::kErrorNotSent), c.notSent) << answer.error().message();
        EXPECT_EQ(commandMayHaveRun(answer.error()), c.mayHaveRun) << answer.error().message();
        if (peer) {
            // Exactly one connection in every case with a peer: the link makes no second attempt
            // over TCP, not even after an error answer.
            EXPECT_EQ(peer->connections(), 1);
        }
    }
}

// What the link never sends twice, known however the command is written.
TEST(Link, CommandsNotSafeToRepeatAreSentOnlyOnce) {
    for (const char* command : {
             "<REG BASE='0' T1062='1'></REG>", "<MAKE FISCAL='CLOSE'></MAKE>", "<MAKE FISCAL='RESET'/>",
             "<MAKE REPORT='Z'/>", "<Do SHIFT='CLOSE'/>", "<Do SHIFT='OPEN'/>", "<Do CHECK='CLOSE'/>",
             "<ADD ITEM='1.000' TAX='6'><NAME>x</NAME></ADD>", "<Do OFD='BEGIN'/>", "<Do OFD='END'/>",
             "<Do OFD='CANCEL'/>", "<DO OFD='LOAD' LENGTH='1'>00</DO>", "<FLASH MODE='1' LENGTH='1' OFFSET='100'>00</FLASH>",
             "<FLASH MODE='3' LENGTH='0' OFFSET='0'/>", "<DEVICE JOB='0'/>", "<DEVICE JOB='2'/>",
             // typed by hand: letter case, quotes, spaces, a declaration or a comment ahead
             "<do shift=\"open\"/>", "<make report = 'z' />", "  <REG>\n</REG>", "<Reg\tBASE='1'/>",
             "<?xml version='1.0'?>\n<Do SHIFT='OPEN'/>", "<!-- z --><MAKE REPORT='Z'/>"}) {
        // Each of these must be recognised by its root element and attributes, whatever the letter
        // case, quoting, spacing, or any declaration or comment before it.
        EXPECT_TRUE(sentOnlyOnce(command)) << command;
    }
    // Close relatives must not match: REPORT='X' against 'Z', REGISTER against REG, OFD='READ'
    // against the OFD session commands, and inputs that contain no element at all.
    for (const char* command : {"<GET REG='?'/>", "<MAKE REPORT='X'/>", "<PRINT/>", "<SET CASHIER='A'/>",
                                "<GET DOC='0'/>", "<REGISTER/>", "<Do OFD='READ' OFFSET='0' LENGTH='100'/>",
                                "<READ OFFSET='10000' LENGTH='1024'/>", "<SET FACTORY=''/>", "<OPTION b1='0'/>",
                                "<GET INFO='F'/>", "", "REG", "<?xml version='1.0'?>"}) {
        EXPECT_FALSE(sentOnlyOnce(command)) << command;
    }
}
