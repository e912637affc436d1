// Unsent documents of the simulated register: read out as the transfer to
// the OFD reads them, sent to the simulated OFD, and confirmed by its receipt.
#include <chrono>

#include "ofdclient/client.h"
#include "ofdclient/protocol.h"
#include "register_fixture.h"
#include "sim/ofd_server.h"

namespace ts::sim::test {
namespace {

using namespace ts::driver;

// Adds a simulated OFD server to the TCP fixture. It starts after the register and its driver are
// up and stops before they are torn down, so receipts can be fetched from it during each test.
class RegisterOfd : public RegisterOverTcp {
protected:
    void SetUp() override {
        RegisterOverTcp::SetUp();
        // An ASSERT in SetUp stops the test before its body runs if the server cannot start.
        ASSERT_FALSE(ofdServer.start());
    }
    void TearDown() override {
        ofdServer.stop();
        RegisterOverTcp::TearDown();
    }

    // The OFD's answer to the message read from the FN, sent as the transfer
    // sends it: a ready message as it is, bare document data in a container.
    Result<Bytes> receiptFor(const Bytes& message, const std::string& fnSerial) {
        ofd::Config config;
        config.Timeout = std::chrono::seconds(10);
        auto client = std::make_unique<ofd::OfdClient>(config);
        // The lambda is run at once so that both sending paths end in one Result. An error from
        // either path returns early below.
        Result<ofd::SendResponse> answer = [&]() -> Result<ofd::SendResponse> {
            // A message with the signature is sent byte for byte. Anything else is wrapped in a
            // container with a fresh header and sent with the FN serial and version "1.2".
            if (ofd::hasMessageSignature(message)) return client->SendRaw(ofd::Context(), ofdServer.address(), message);
            ofd::ContainerHeader header = ofd::CreateContainerHeader();
            auto container = ofd::SerializeContainer(header, message);
            if (!container.ok()) return container.error();
            return client->Send(ofd::Context(), {ofdServer.address(), fnSerial, "1.2", container.value()});
        }();
        if (!answer.ok()) return answer.error();
        // The raw bytes of the OFD's answer are the receipt that OfdLoadReceipt is later given.
        return answer.value().RawMessage;
    }

    int64_t unsentCount() { return dev->GetOfdExchangeStatus().value().Count; }

    SimOfdServer ofdServer;
};

TEST_F(RegisterOfd, BothKindsOfMessageAreSentAndConfirmed) {
    // Of the two documents added, the first reads out as a ready message and the second as bare
    // document data. The loop over {true, false} relies on that order.
    reg.addUnsentDocuments(2);
    const std::string fn = dev->GetFnStatus().value().Serial;
    const ShiftStatus shift = dev->GetShiftStatus().value();
    EXPECT_EQ(shift.Ofd.Count, 2);
    // First is the number of the oldest unsent document, 1 here.
    EXPECT_EQ(shift.Ofd.First, 1);
    EXPECT_FALSE(shift.Ofd.Date.empty());

    for (bool ready : {true, false}) {
        SCOPED_TRACE(ready ? "ready message" : "bare document");
        auto message = dev->OfdReadFullDocument();
        ASSERT_TRUE(message.ok()) << message.error().message();
        ASSERT_EQ(ofd::hasMessageSignature(message.value()), ready);
        if (ready) {
            auto decoded = ofd::DeserializeMessage(message.value());
            ASSERT_TRUE(decoded.ok()) << decoded.error().message();
            EXPECT_EQ(decoded.value().header.fnNumberText(), fn);
        }
        auto receipt = receiptFor(message.value(), fn);
        ASSERT_TRUE(receipt.ok()) << receipt.error().message();
        const int64_t before = unsentCount();
        // Each accepted receipt lowers the unsent count by exactly one.
        TS_ASSERT_OK(dev->OfdLoadReceipt(receipt.value()));
        EXPECT_EQ(unsentCount(), before - 1);
    }
    EXPECT_EQ(ofdServer.acceptedCount(), 2u);
    // With both documents confirmed, beginning another read fails with code 49 and the register's
    // text for it.
    EXPECT_EQ(dev->OfdBeginRead().error().message(), "ошибка начала чтения документа ОФД: " + deviceError(49) +
                                                         " ошибка ФН: нет сообщений для ОФД");
}

TEST_F(RegisterOfd, ExchangeOutOfOrderIsRefused) {
    reg.addUnsentDocuments(1);
    const std::string fn = dev->GetFnStatus().value().Serial;
    // This is a message header carrying a different FN serial. With a short body it serves as a
    // receipt the register must refuse.
    auto otherFnHeader = ofd::CreateMessageHeader("0000000000000001", "1.2", ofd::kFlagCRCHeaderAndBody, 4);
    ASSERT_TRUE(otherFnHeader.ok());
    const Bytes otherFnReceipt = ofd::SerializeMessage(otherFnHeader.value(), Bytes{'R', 'C', 'P', 'T'});

    struct Step {
        const char* what;
        std::function<Error()> call;
        int code;  // 0: succeeds
    } steps[] = {
        {"block before begin", [&] { return dev->OfdReadBlock(0, 10).error(); }, 52},
        {"end before begin", [&] { return dev->OfdEndRead(); }, 52},
        {"begin", [&] { return dev->OfdBeginRead().error(); }, 0},
        {"begin twice", [&] { return dev->OfdBeginRead().error(); }, 48},
        {"receipt while reading", [&] { return dev->OfdLoadReceipt(otherFnReceipt); }, 55},
        {"cancel", [&] { return dev->OfdCancelRead(); }, 0},
        {"receipt that is no message", [&] { return dev->OfdLoadReceipt({0x0A, 0xFF, 0x10}); }, 58},
        {"receipt of another FN", [&] { return dev->OfdLoadReceipt(otherFnReceipt); }, 60},
    };
    // The steps run in order and share the register's state. Codes 52 and 48 depend on whether a
    // read is open. Code 55 comes while the read from "begin" is still open, before "cancel"
    // closes it.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const Error err = s.call();
        if (s.code == 0) {
            EXPECT_FALSE(err) << err.message();
        } else {
            EXPECT_NE(err.message().find(deviceError(s.code)), std::string::npos) << err.message();
        }
    }
    // None of the calls confirmed anything, so the one document is still unsent.
    EXPECT_EQ(unsentCount(), 1);
}

// The FN takes only a receipt for the document it handed out: one for an
// earlier document, or for other content under the same number, is refused
// and the document stays unsent.
TEST_F(RegisterOfd, ReceiptForAnotherDocumentIsRefused) {
    reg.addUnsentDocuments(2);
    const std::string fn = dev->GetFnStatus().value().Serial;
    // The first document is confirmed normally, so its receipt now belongs to an earlier document.
    auto first = dev->OfdReadFullDocument();
    ASSERT_TRUE(first.ok()) << first.error().message();
    auto firstReceipt = receiptFor(first.value(), fn);
    ASSERT_TRUE(firstReceipt.ok()) << firstReceipt.error().message();
    TS_ASSERT_OK(dev->OfdLoadReceipt(firstReceipt.value()));

    // The second document's number with content of its own making.
    Bytes numberOnly = {0x10, 0x04, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00};
    // These bytes carry no message signature, so receiptFor wraps them in a container as it does a
    // bare document.
    auto sameNumber = receiptFor(numberOnly, fn);
    ASSERT_TRUE(sameNumber.ok()) << sameNumber.error().message();

    // The fields are references to firstReceipt and sameNumber, which outlive the loop.
    const struct {
        const char* what;
        const Bytes& receipt;
        int code;
    } refusals[] = {{"earlier document", firstReceipt.value(), 59}, {"other content", sameNumber.value(), 61}};
    // Code 59 is expected for the earlier document's receipt and 61 for the same number with other
    // content. After each refusal the count stays at 1.
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        const Error err = dev->OfdLoadReceipt(refusal.receipt);
        EXPECT_NE(err.message().find(deviceError(refusal.code)), std::string::npos) << err.message();
        EXPECT_EQ(unsentCount(), 1);
    }

    // The real receipt for the second document is still accepted after both refusals.
    auto second = dev->OfdReadFullDocument();
    ASSERT_TRUE(second.ok()) << second.error().message();
    auto secondReceipt = receiptFor(second.value(), fn);
    ASSERT_TRUE(secondReceipt.ok()) << secondReceipt.error().message();
    TS_ASSERT_OK(dev->OfdLoadReceipt(secondReceipt.value()));
    EXPECT_EQ(unsentCount(), 0);
}

TEST_F(RegisterOfd, ClosedArchiveIsArchivedOnceEverythingIsSent) {
    // Closing the archive after registration is expected to make FD 2.
    ASSERT_TRUE(dev->Register(sampleRequest()).ok());
    auto closed = dev->CloseFiscalArchive();
    ASSERT_TRUE(closed.ok()) << closed.error().message();
    EXPECT_EQ(closed.value().FD, 2);
    const std::string fn = dev->GetFnStatus().value().Serial;
    // Each pass sends one document. The phase stays "7" while anything is unsent and must be "F"
    // once the last receipt is loaded.
    while (unsentCount() > 0) {
        ASSERT_EQ(dev->GetFnStatus().value().Phase, "7");
        auto message = dev->OfdReadFullDocument();
        ASSERT_TRUE(message.ok()) << message.error().message();
        auto receipt = receiptFor(message.value(), fn);
        ASSERT_TRUE(receipt.ok()) << receipt.error().message();
        TS_ASSERT_OK(dev->OfdLoadReceipt(receipt.value()));
    }
    EXPECT_EQ(dev->GetFnStatus().value().Phase, "F");
}

}  // namespace
}  // namespace ts::sim::test
