/*
 * Tests the OFD client and its TCP transport against a simulated OFD server, a raw TCP peer and a
 * listener whose connects stay pending. A request's container is wrapped by the client in a
 * 30-byte message header, sent through the transport, and the answer is read as a header and then
 * the body it announces, checked and split into the raw message and the receipt. Log lines
 * captured from the client show each step and each connection attempt. Cancellation and deadline
 * tests run sends on another thread or against stalled peers, so only the context or the
 * transport's own timeout can end them.
 */
#include <gtest/gtest.h>

#include <future>
#include <regex>
#include <thread>

#include "common/system_error_text.h"
#include "ofdclient/crc.h"
#include "ofdclient/client.h"
#include "ofdclient/errors.h"
#include "ofdclient/protocol.h"
#include "ofdclient/transport.h"
#include "real_fn_message.h"
#include "sim/ofd_receipt.h"
#include "sim/ofd_server.h"
#include "testsupport/eventually.h"
#include "testsupport/log_capture.h"
#include "testsupport/raw_tcp_peer.h"
#include "testsupport/stalled_listener.h"

namespace ts::ofd {
namespace {

using namespace std::chrono_literals;
using testsupport::eventually;
using testsupport::LogCapture;
using testsupport::RawTcpPeer;

// A 127.0.0.1 address where connections are refused.
std::string refusingAddress() { return "127.0.0.1:" + std::to_string(testsupport::closedLoopbackPort()); }

// Sixteen characters, all digits: the FN check wants exactly 16 digits, so one character fewer (as
// in the bad-request test) is refused.
const std::string Fn = "0000000000000042";

// Short pauses keep the retry tests quick; the timeout is generous so that only
// the faults under test end an exchange.
Config testConfig(LogCapture& log, std::chrono::milliseconds retryInterval = 10ms) {
    // The second field counts retries after the first attempt: 3 here gives the four attempts the
    // retry test expects.
    return Config{30s, 3, retryInterval, log.logger()};
}

// The data byte at i is i*7 cut to 8 bits (i=40 gives 280, stored as 24), so the container is
// deterministic and not all zeros.
SendRequest documentRequest(const std::string& address, std::size_t size = 100) {
    ContainerHeader header = CreateContainerHeader();
    Bytes data(size);
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    return SendRequest{address, Fn, "1.2", SerializeContainer(header, data).value()};
}

// The server starts before each test; start() returns a falsy value on success.
class OfdExchange : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(server.start()) << "simulated OFD did not start"; }

    sim::SimOfdServer server;
    LogCapture log;
    // Held through the Client interface so the tests call only what that interface offers.
    std::unique_ptr<Client> client = std::make_unique<OfdClient>(testConfig(log));
};

TEST_F(OfdExchange, DocumentReachesServerAndReceiptComesBack) {
    SendRequest request = documentRequest(server.address());
    auto response = client->Send(Context(), request);
    ASSERT_TRUE(response.ok()) << response.error().message();

    // The server got the container under a header with the document flags.
    auto received = server.lastMessage();
    ASSERT_TRUE(received);
    // The expected bytes are rebuilt from the same FN, FFD version, flags and container size, so
    // any change in header layout or flags shows here.
    auto header = CreateMessageHeader(Fn, "1.2", kDocumentFlags, request.Container.size());
    EXPECT_EQ(*received, SerializeMessage(header.value(), request.Container));
    EXPECT_EQ(server.acceptedCount(), 1u);

    const auto& r = response.value();
    EXPECT_TRUE(sim::isReceiptFor(r.RawMessage, Fn));
    EXPECT_FALSE(sim::isReceiptFor(r.RawMessage, "0000000000000043"));
    EXPECT_EQ(r.Receipt.size(), sim::kReceiptBodySize);
    // The receipt is the raw answer past its 30-byte header; the log's 12-byte body plus that
    // header gives the 42 bytes logged.
    EXPECT_EQ(Bytes(r.RawMessage.begin() + 30, r.RawMessage.end()), r.Receipt);

    const std::string address = server.address();
    // The message on the wire is the 30-byte header plus the container.
    const std::string total = std::to_string(30 + request.Container.size());
    std::vector<std::string> expected = {
        "Sending document to OFD, FN: " + Fn + ", FFD: 1.2, size: " + std::to_string(request.Container.size()) +
            " bytes",
        "Connecting to " + address,
        "Connected to " + address,
        "Sending " + total + " bytes",
        "Message sent successfully",
        "Response header received, body size: 12 bytes",
        "Received complete response: 42 bytes",
    };
    EXPECT_EQ(log.lines(), expected);
    // Close reports nothing because the exchange has already closed its connection.
    EXPECT_FALSE(client->Close()) << "the exchange already closed its connection";
}

TEST_F(OfdExchange, SendRawDeliversBytesUnchanged) {
    // Odd but well-formed: flags 0x0101, so the CRC covers the header only.
    const Bytes container = documentRequest(server.address(), 3).Container;
    auto header = CreateMessageHeader(Fn, "1.05", 0x0101, container.size());
    Bytes message = SerializeMessage(header.value(), container);
    auto response = client->SendRaw(Context(), server.address(), message);
    ASSERT_TRUE(response.ok()) << response.error().message();
    EXPECT_EQ(server.lastMessage(), message);
    // 65 bytes is the 30-byte header plus a 35-byte container holding 3 data bytes.
    EXPECT_TRUE(log.contains("Sending RAW message to OFD, size: 65 bytes"));
    EXPECT_TRUE(sim::isReceiptFor(response.value().RawMessage, Fn));
}

// The message a real FN sent passes the simulated OFD's checks, and the
// receipt names the document inside it.
TEST_F(OfdExchange, RealFnMessageIsAcceptedAndItsDocumentNamed) {
    const Bytes message = testing::realFnMessage();
    auto response = client->SendRaw(Context(), server.address(), message);
    ASSERT_TRUE(response.ok()) << response.error().message();
    EXPECT_TRUE(sim::isReceiptFor(response.value().RawMessage, "9999078900005488"));
    auto named = sim::receiptDocument(response.value().RawMessage);
    ASSERT_TRUE(named);
    // The document is what follows the 30-byte message header and 32 more bytes; its CRC16 must be
    // the one the receipt names.
    const std::span<const std::uint8_t> document = std::span(message).subspan(30 + 32);
    EXPECT_EQ(*named, (sim::DocumentIdentity{1, calcCRC16(document), 404}));
}

TEST_F(OfdExchange, PingSendsHeaderOnlyMessage) {
    ASSERT_FALSE(client->Ping(Context(), server.address(), Fn));
    auto expected = SerializeMessage(CreateMessageHeader(Fn, "1.2", kPingFlags, 0).value(), {});
    EXPECT_EQ(server.lastMessage(), expected);
    EXPECT_EQ(server.acceptedCount(), 1u);

    // Retry count 0 means a single attempt and a null logger logs nothing; the accepted count
    // rises to 2 for this second ping.
    TCPTransport transport(30s, 0, 10ms, nullptr);
    ASSERT_FALSE(transport.Ping(Context(), server.address(), Fn));
    EXPECT_EQ(server.acceptedCount(), 2u);
    EXPECT_EQ(transport.Ping(Context(), server.address(), "123").message(),
              "ofdclient: invalid FN number (must be 16 digits): got 3 chars");
}

// Each case breaks one field of a good request; the connection count of zero at the end shows
// validation comes before connecting.
TEST_F(OfdExchange, BadRequestsFailBeforeAnyConnection) {
    struct Case {
        SendRequest request;
        int kind;
    };
    SendRequest good = documentRequest(server.address());
    SendRequest shortFn = good, noFfd = good, noContainer = good, badFfd = good, tooLarge = good;
    shortFn.FnNumber = Fn.substr(1);
    noFfd.FFDVersion.clear();
    noContainer.Container.clear();
    badFfd.FFDVersion = "1.3";
    // 65536 bytes is past the container size the client accepts.
    tooLarge.Container.assign(65536, 0);
    const Case cases[] = {
        {shortFn, kKindInvalidFNNumber}, {noFfd, kKindInvalidFFDVersion}, {noContainer, kKindEmptyContainer},
        {badFfd, kKindInvalidFFDVersion}, {tooLarge, kKindTooLarge},
    };
    for (const auto& c : cases) {
        auto response = client->Send(Context(), c.request);
        ASSERT_FALSE(response.ok());
        EXPECT_TRUE(response.error().is(c.kind)) << response.error().message();
    }
    // The FFD check runs while building the header, and the client wraps that error with its own
    // context.
    EXPECT_EQ(client->Send(Context(), badFfd).error().message(),
              "failed to create message header: ofdclient: invalid FFD version: 1.3");
    EXPECT_TRUE(client->SendRaw(Context(), server.address(), {}).error().is(kKindEmptyContainer));
    EXPECT_TRUE(client->Ping(Context(), server.address(), "").is(kKindInvalidFNNumber));
    EXPECT_EQ(server.connectionCount(), 0u);
}

// Faults of the simulated OFD and what the client reports for each.
struct FaultCase {
    const char* name;
    // Changes the fault settings of the fixture's server before the send.
    std::function<void(sim::SimOfdServer&)> inject;
    // The report must start with this text; later parts may vary.
    std::string errorPrefix;
    int kind;  // 0: no kind to check
};

// Each parameter gets a fresh fixture, so faults never carry over between cases.
class ServerFault : public OfdExchange, public ::testing::WithParamInterface<FaultCase> {};

// Makes gtest print the case by name instead of as raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

TEST_P(ServerFault, IsReportedWithItsContext) {
    GetParam().inject(server);
    auto response = client->Send(Context(), documentRequest(server.address()));
    ASSERT_FALSE(response.ok());
    const std::string& message = response.error().message();
    // rfind from position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(message.rfind(GetParam().errorPrefix, 0), 0u) << message;
    if (GetParam().kind) {
        EXPECT_TRUE(response.error().is(GetParam().kind)) << message;
    }
    // A failed exchange leaves no open connection to close.
    EXPECT_FALSE(client->Close());

    // Clearing the fault restores normal service on the same client.
    server.clearFaults();
    auto again = client->Send(Context(), documentRequest(server.address()));
    EXPECT_TRUE(again.ok()) << again.error().message();
}

INSTANTIATE_TEST_SUITE_P(
    Table, ServerFault,
    ::testing::Values(
        FaultCase{"CloseInHeader", [](auto& s) { s.setCloseAfterBytes(10); },
                  "failed to send message: failed to read response header: End of file", 0},
        FaultCase{"CloseInBody", [](auto& s) { s.setCloseAfterBytes(35); },
                  "failed to send message: failed to read response body: End of file", 0},
        FaultCase{"WrongCrc", [](auto& s) { s.setWrongCrc(true); },
                  "failed to deserialize response: ofdclient: CRC mismatch in response: got ", kKindCRCMismatch},
        FaultCase{"EmptyBody", [](auto& s) { s.setEmptyBody(true); }, "ofdclient: response contains no container",
                  kKindNoContainer},
        FaultCase{"RefuseAfterAccept", [](auto& s) { s.setRefuseConnections(true); }, "failed to send message: ", 0}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(OfdExchange, WrongCrcReportsReceivedThenComputed) {
    server.setWrongCrc(true);
    auto response = client->Send(Context(), documentRequest(server.address()));
    std::smatch m;
    const std::string message = response.error().message();
    // The two captured 4-digit hex values end the message: first the CRC received, then the one
    // computed.
    ASSERT_TRUE(std::regex_search(message, m, std::regex("got ([0-9A-F]{4}), expected ([0-9A-F]{4})$"))) << message;
    // The simulator flips every bit of the CRC it computed.
    EXPECT_EQ(std::stoul(m[1], nullptr, 16) ^ 0xFFFF, std::stoul(m[2], nullptr, 16));
}

// The transport alone accepts a header-only answer; the client's empty-body fault case shows the
// "no container" check lies above it.
TEST_F(OfdExchange, EmptyBodyAnswerIsReturnedWholeByTransport) {
    server.setEmptyBody(true);
    TCPTransport transport(30s, 0, 10ms, nullptr);
    Bytes ping = SerializeMessage(CreateMessageHeader(Fn, "1.2", kPingFlags, 0).value(), {});
    auto answer = transport.Send(Context(), server.address(), ping);
    ASSERT_TRUE(answer.ok()) << answer.error().message();
    // Only the 30-byte header, as the empty-body fault sends no body.
    EXPECT_EQ(answer.value().size(), 30u);
    EXPECT_TRUE(sim::isReceiptFor(answer.value(), Fn));
}

TEST(OfdRetry, FourRefusedAttemptsThenConnectionFailed) {
    LogCapture log;
    const std::string address = refusingAddress();
    auto client = std::make_unique<OfdClient>(testConfig(log));
    auto response = client->Send(Context(), documentRequest(address));
    ASSERT_FALSE(response.ok());
    const Error& err = response.error();
    EXPECT_TRUE(err.is(kKindConnectionFailed));

    auto lines = log.lines();
    // One send line, one connect line and one failure line for each of the four attempts.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "Connecting to " + address);
    // The system's own words for a refused connection ("Connection refused").
    const std::string refused = systemErrorText(asio::error::make_error_code(asio::error::connection_refused));
    // The final error repeats the last attempt's cause, so this text is checked in both places.
    const std::string lastFailure = "connect to " + address + ": " + refused;
    for (int attempt = 1; attempt <= 4; ++attempt) {
        EXPECT_EQ(lines[1 + attempt], "Connection attempt " + std::to_string(attempt) + " failed: " + lastFailure);
    }
    // The client adds "failed to send message" around the transport's connection error.
    EXPECT_EQ(err.message(), "failed to send message: ofdclient: connection to OFD failed: " + lastFailure);
}

// A refused address and a pause longer than the test waits: only the context
// can end the send in time.
class OfdCancellation : public ::testing::Test {
protected:
    const std::string address = refusingAddress();
    LogCapture log;
    // One retry with a 90-second pause: after the first refused attempt the send sits in that
    // pause.
    TCPTransport transport{30s, 1, 90s, log.logger()};
    // A ping: a header with ping flags and no body.
    Bytes message = SerializeMessage(CreateMessageHeader(Fn, "1.2", kPingFlags, 0).value(), {});

    // Runs the send on another thread; it must finish within the polling limit.
    Result<Bytes> sendUntilDone(const Context& ctx, const std::function<void()>& whileRunning = [] {}) {
        // The lambda captures by reference; the future is always waited on before this method
        // returns, so ctx and the fixture outlive it.
        auto pending = std::async(std::launch::async, [&] { return transport.Send(ctx, address, message); });
        whileRunning();
        bool finished = pending.wait_for(30s) == std::future_status::ready;
        // Without this cancel the get() below could block for the whole 90-second pause.
        if (!finished) ctx.cancel();  // let the test end rather than hang
        EXPECT_TRUE(finished) << "the send did not end with its context";
        return pending.get();
    }
};

TEST_F(OfdCancellation, CancelEndsPauseAtOnce) {
    Context ctx;
    auto result = sendUntilDone(ctx, [&] {
        // Two lines (connect, then the first attempt's failure) mean the send has reached the
        // pause.
        ASSERT_TRUE(eventually([&] { return log.lines().size() >= 2; }));
        ctx.cancel();
    });
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "context canceled") << "the context's own error, unwrapped";
    EXPECT_TRUE(result.error().is(kKindContextCanceled));
    // A third line would show a retry begun after the cancel.
    EXPECT_EQ(log.lines().size(), 2u) << "no second attempt after the cancel";
}

TEST_F(OfdCancellation, DeadlineEndsPause) {
    // The 200ms deadline falls inside the 90-second pause, so the deadline alone ends it.
    auto result = sendUntilDone(Context::withTimeout(200ms));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "context deadline exceeded");
    EXPECT_TRUE(result.error().is(kKindDeadlineExceeded));
}

TEST_F(OfdCancellation, EndedContextOpensNoConnection) {
    Context ctx;
    ctx.cancel();
    auto result = sendUntilDone(ctx);
    EXPECT_TRUE(result.error().is(kKindContextCanceled));
    // The connect line is logged but no attempt failure, so the ended context stops the send
    // before an attempt is made and recorded.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Connecting to " + address});
}

// A context that ends while the last connection attempt is still pending is
// that attempt's failure: the send reports the failed connection, with the
// context's error as its cause.
TEST(OfdStalledConnect, ContextEndingInLastAttemptIsReportedAsConnectionFailure) {
    testsupport::StalledListener stalled;
    const std::string address = stalled.address();
    Bytes ping = SerializeMessage(CreateMessageHeader(Fn, "1.2", kPingFlags, 0).value(), {});
    struct Case {
        const char* name;
        int retryCount;
        std::chrono::milliseconds attemptLimit;
        std::optional<std::chrono::milliseconds> deadline, cancelAfter;  // either ends the last attempt
        std::string cause;
    };
    // Second case: the first attempt ends at its 500ms limit, the pause is 10ms, and the second
    // attempt is still pending when the 800ms deadline hits, so the last attempt's cause is the
    // deadline.
    const Case cases[] = {
        {"deadline, single attempt", 0, 30s, 200ms, std::nullopt, "context deadline exceeded"},
        {"deadline, second attempt", 1, 500ms, 800ms, std::nullopt, "context deadline exceeded"},
        {"cancelled, single attempt", 0, 30s, std::nullopt, 200ms, "context canceled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        TCPTransport transport(c.attemptLimit, c.retryCount, 10ms, log.logger());
        const Context ctx = c.deadline ? Context::withTimeout(*c.deadline) : Context();
        std::jthread canceller;
        if (c.cancelAfter) {
            // The thread holds a copy of the context; the test relies on its cancel reaching the
            // send. The jthread joins when the loop iteration ends.
            canceller = std::jthread([ctx, after = *c.cancelAfter] {
                std::this_thread::sleep_for(after);
                ctx.cancel();
            });
        }
        auto result = transport.Send(ctx, address, ping);
        ASSERT_FALSE(result.ok());
        const std::string lastFailure = "connect to " + address + ": " + c.cause;
        EXPECT_EQ(result.error().message(), "ofdclient: connection to OFD failed: " + lastFailure);
        EXPECT_TRUE(result.error().is(kKindConnectionFailed));
        // retryCount+1 is the number of the last attempt: 1 or 2 in these cases.
        EXPECT_EQ(log.lines().back(),
                  "Connection attempt " + std::to_string(c.retryCount + 1) + " failed: " + lastFailure);
    }
}

TEST_F(OfdExchange, SlowAnswerEndsAtContextDeadlineOrTransportTimeout) {
    // Ten minutes is longer than any test waits, so only a deadline, timeout or cancel ends the
    // exchange.
    server.setAnswerDelay(std::chrono::minutes(10));
    Bytes ping = SerializeMessage(CreateMessageHeader(Fn, "1.2", kPingFlags, 0).value(), {});

    // With a 10-minute transport timeout the context's 200ms deadline ends the read; the next
    // transport has the short timeout and no deadline.
    TCPTransport patient(std::chrono::minutes(10), 0, 10ms, nullptr);
    auto byDeadline = patient.Send(Context::withTimeout(200ms), server.address(), ping);
    EXPECT_EQ(byDeadline.error().message(), "failed to read response header: context deadline exceeded");
    EXPECT_TRUE(byDeadline.error().is(kKindDeadlineExceeded));

    TCPTransport hasty(200ms, 0, 10ms, nullptr);
    auto byTimeout = hasty.Send(Context(), server.address(), ping);
    // The transport's own timeout gives a different message and kind from the context deadline
    // above.
    EXPECT_EQ(byTimeout.error().message(), "failed to read response header: i/o timeout");
    EXPECT_TRUE(byTimeout.error().is(kKindTimeout));

    // Cancelled once the message is out, while the answer is awaited.
    LogCapture sent;
    TCPTransport waiting(std::chrono::minutes(10), 0, 10ms, sent.logger());
    Context ctx;
    auto pending = std::async(std::launch::async, [&] { return waiting.Send(ctx, server.address(), ping); });
    // Cancelling only after the send is logged puts the cancel in the wait for the answer header.
    ASSERT_TRUE(eventually([&] { return sent.contains("Message sent successfully"); }));
    ctx.cancel();
    ASSERT_EQ(pending.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(pending.get().error().message(), "failed to read response header: context canceled");
}

TEST(OfdRawAnswer, FlagsZeroAnswerAcceptedAndConnectionClosed) {
    // Flags 0 with a nonsense CRC field, and junk after the announced body.
    Bytes answer = SerializeMessage(CreateMessageHeader(Fn, "1.2", 0, 3).value(), Bytes{'a', 'b', 'c'});
    // Bytes 28 and 29 are the header's CRC field; with flags 0 the client is expected to accept
    // the answer despite the value written there.
    answer[28] = 0xAD;
    answer[29] = 0xDE;
    Bytes sent = answer;
    // The junk after the announced body must not reach the returned message.
    sent.insert(sent.end(), {'j', 'u', 'n', 'k'});

    std::promise<bool> sawClose;
    // The peer reads the 30-byte ping, writes the answer and junk, then reads one byte: end of
    // file there means the client closed.
    RawTcpPeer raw([&](asio::ip::tcp::socket& socket) {
        Bytes request(30);
        asio::error_code ec;
        asio::read(socket, asio::buffer(request), ec);
        asio::write(socket, asio::buffer(sent), ec);
        std::uint8_t byte;
        asio::read(socket, asio::buffer(&byte, 1), ec);
        sawClose.set_value(ec == asio::error::eof);
    });

    LogCapture log;
    auto client = std::make_unique<OfdClient>(testConfig(log));
    auto response = client->SendRaw(Context(), "127.0.0.1:" + std::to_string(raw.port()),
                                     SerializeMessage(CreateMessageHeader(Fn, "1.2", kPingFlags, 0).value(), {}));
    ASSERT_TRUE(response.ok()) << response.error().message();
    // Exactly 33 bytes: the 30-byte header and the 3-byte body it announces.
    EXPECT_EQ(response.value().RawMessage, answer) << "exactly the header and the body it announces";
    EXPECT_EQ(response.value().Receipt, (Bytes{'a', 'b', 'c'}));
    auto closed = sawClose.get_future();
    ASSERT_EQ(closed.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(closed.get()) << "the client closes its connection after the exchange";
}

struct ReceiptCase {
    const char* name;
    std::function<void(Bytes&)> spoil;
};

TEST(SimReceipt, OnlyWholeWellFormedMessagesForTheFnCount) {
    sim::SimOfdServer server;
    ASSERT_FALSE(server.start());
    LogCapture log;
    auto response = OfdClient(testConfig(log)).Send(Context(), documentRequest(server.address()));
    ASSERT_TRUE(response.ok()) << response.error().message();
    const Bytes receipt = response.value().RawMessage;
    ASSERT_TRUE(sim::isReceiptFor(receipt, Fn));

    // Offsets 0, 4, 8 and 28 hit the signature, protocol, FN and CRC fields of the 30-byte header;
    // the last cases change the total length.
    const ReceiptCase spoilt[] = {
        {"signature", [](Bytes& b) { b[0] = 0x2B; }},
        {"protocol", [](Bytes& b) { b[4] = 0x00; }},
        {"fn", [](Bytes& b) { b[8] ^= 1; }},
        {"crc", [](Bytes& b) { b[28] ^= 1; }},
        {"body", [](Bytes& b) { b.back() ^= 1; }},
        {"truncated", [](Bytes& b) { b.pop_back(); }},
        {"trailing", [](Bytes& b) { b.push_back(0); }},
        {"headerOnly", [](Bytes& b) { b.resize(29); }},
    };
    for (const auto& c : spoilt) {
        Bytes bytes = receipt;
        c.spoil(bytes);
        // Each spoilt copy starts from the good receipt, so only one change is under test at a
        // time.
        EXPECT_FALSE(sim::isReceiptFor(bytes, Fn)) << c.name;
    }
}

TEST(SimServer, RejectsMalformedMessagesWithoutAnswer) {
    sim::SimOfdServer server;
    ASSERT_FALSE(server.start());
    LogCapture log;
    auto client = std::make_unique<OfdClient>(testConfig(log));
    const Bytes container = documentRequest(server.address(), 4).Container;
    // Builds a header that matches the body, so only the body or the FN makes a case malformed.
    auto messageOf = [](const std::string& fn, const Bytes& body) {
        return SerializeMessage(CreateMessageHeader(fn, "1.2", kDocumentFlags, body.size()).value(), body);
    };
    // A container as this program built it before: the data length alone, and
    // the CRC over the container with its CRC field zeroed.
    Bytes dataLengthOnly = container;
    // The length field is set to the 4 data bytes alone, and the CRC field (bytes 2 and 3) cleared
    // before the CRC is computed.
    dataLengthOnly[0] = 4;
    dataLengthOnly[2] = dataLengthOnly[3] = 0;
    const std::uint16_t zeroedCrc = calcCRC16(dataLengthOnly);
    // The CRC is stored low byte first, in byte 2, then the high byte in byte 3.
    dataLengthOnly[2] = static_cast<std::uint8_t>(zeroedCrc);
    dataLengthOnly[3] = static_cast<std::uint8_t>(zeroedCrc >> 8);
    Bytes containerCrcWrong = container;
    containerCrcWrong.back() ^= 1;
    Bytes badCrc = messageOf(Fn, container);
    // Flipping the last bit breaks the message CRC while the header stays well formed.
    badCrc.back() ^= 1;
    const std::pair<const char*, Bytes> cases[] = {
        {"FN not digits", messageOf("00000000000000AB", container)},
        {"message CRC", badCrc},
        {"body no container", messageOf(Fn, Bytes{1, 2, 3, 4})},
        {"container length of the data alone", messageOf(Fn, dataLengthOnly)},
        {"container CRC", messageOf(Fn, containerCrcWrong)},
    };
    for (const auto& [name, message] : cases) {
        auto response = client->SendRaw(Context(), server.address(), message);
        EXPECT_FALSE(response.ok()) << name;
        // The server records each message even though it rejects it and sends no answer.
        EXPECT_EQ(server.lastMessage(), message) << name;
    }
    // Each case is counted as one rejection and none as accepted.
    EXPECT_EQ(server.rejectedCount(), std::size(cases));
    EXPECT_EQ(server.acceptedCount(), 0u);
}

}  // namespace
}  // namespace ts::ofd
