/*
 * Checks the protocol functions against fixed byte layouts, a real FN message, and tables of
 * accepted and refused inputs. Most tests build a message or container with the library itself and
 * then re-read or spoil it, so a change to one side of a layout shows up as a round-trip failure
 * as well as a known-bytes mismatch. Error cases compare both the exact message text and the kind.
 * The parameterised suites name failures by the case's text or flags.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ofdclient/crc.h"
#include "ofdclient/errors.h"
#include "ofdclient/protocol.h"
#include "real_fn_message.h"

namespace ts::ofd {
namespace {

const std::string Fn = "1234567890123456";

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Builds a whole message with the test FN, version 1.2 and the given flags, with BodySize equal to
// the body's length.
Bytes messageWith(MessageFlags flags, const Bytes& body) {
    auto header = CreateMessageHeader(Fn, "1.2", flags, body.size());
    EXPECT_TRUE(header.ok()) << header.error().message();
    return SerializeMessage(header.value(), body);
}

// The loop tries every split point from 0 to the full length, showing that chaining the header CRC
// into the body CRC equals one pass over the joined bytes. 0x29B1 is the standard check value for
// the nine digits.
TEST(Crc, CheckValueAndPiecewiseEqualsWhole) {
    EXPECT_EQ(calcCRC16(bytesOf("123456789")), 0x29B1);
    Bytes whole = bytesOf("header bytes then the body");
    for (std::size_t split = 0; split <= whole.size(); ++split) {
        std::span<const std::uint8_t> all(whole);
        EXPECT_EQ(calculateMessageCRC(all.first(split), all.subspan(split)), calcCRC16(whole)) << split;
    }
}

TEST(MessageHeader, PingHeaderSerialisesToKnownBytes) {
    // The expected layout is signature and protocol bytes, the 16 FN characters, body size 0 as 00
    // 00, flags 1 as 01 00, and finally the CRC field.
    Bytes expected = {0x2A, 0x08, 0x41, 0x0A, 0x81, 0xA2, 0x01, 0x20};
    for (char c : Fn) expected.push_back(static_cast<std::uint8_t>(c));
    Bytes tail = {0x00, 0x00, 0x01, 0x00, 0x57, 0xC4};
    expected.insert(expected.end(), tail.begin(), tail.end());

    auto header = CreateMessageHeader(Fn, "1.2", 0x0001, 0);
    ASSERT_TRUE(header.ok());
    EXPECT_EQ(header.value().CRC, 0);
    EXPECT_EQ(SerializeMessage(header.value(), {}), expected);
    EXPECT_EQ(header.value().CRC, 0) << "serialising must not change the record";
}

struct FfdCase {
    std::string text;
    bool accepted;
    std::array<std::uint8_t, 2> bytes;
};

class FfdVersion : public ::testing::TestWithParam<FfdCase> {};

// Names each case by its quoted text, so a failure shows which spelling failed, including the
// empty and trailing-space ones.
void PrintTo(const FfdCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

TEST_P(FfdVersion, MapsToProtocolBytesOrIsRejected) {
    const auto& c = GetParam();
    auto bytes = FFDVersionToBytes(c.text);
    ASSERT_EQ(bytes.ok(), c.accepted) << c.text;
    if (c.accepted) {
        EXPECT_EQ(bytes.value(), c.bytes);
        // Accepted texts are checked again through CreateMessageHeader, which must store the same
        // pair in PProtoVersion.
        auto header = CreateMessageHeader(Fn, c.text, 0, 0);
        ASSERT_TRUE(header.ok());
        EXPECT_EQ(header.value().PProtoVersion, c.bytes);
    } else {
        EXPECT_EQ(bytes.error().message(), "ofdclient: invalid FFD version: " + c.text);
        EXPECT_TRUE(bytes.error().is(kKindInvalidFFDVersion));
        // The header builder must hand back the version error as it is, without more context
        // added.
        auto header = CreateMessageHeader(Fn, c.text, 0, 0);
        EXPECT_EQ(header.error().message(), bytes.error().message()) << "returned unchanged";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FfdVersion,
                         ::testing::Values(FfdCase{"1", true, {0x01, 0x00}}, FfdCase{"1.0", true, {0x01, 0x00}},
                                           FfdCase{"1.00", true, {0x01, 0x00}}, FfdCase{"1.05", true, {0x01, 0x05}},
                                           FfdCase{"1.1", true, {0x01, 0x10}}, FfdCase{"1.10", true, {0x01, 0x10}},
                                           FfdCase{"1.2", true, {0x01, 0x20}}, FfdCase{"1.20", true, {0x01, 0x20}},
                                           FfdCase{"1.3", false, {}}, FfdCase{"", false, {}},
                                           FfdCase{"1.2 ", false, {}}, FfdCase{"1.050", false, {}}));

TEST(MessageHeader, FnNumberMustBeExactlySixteenBytes) {
    // Covers one short number, one long number and the empty string. The message carries the
    // actual length, for example "got 15 chars".
    for (std::string fn : {"123456789012345", "12345678901234567", ""}) {
        auto header = CreateMessageHeader(fn, "1.2", 0, 0);
        ASSERT_FALSE(header.ok()) << fn;
        EXPECT_EQ(header.error().message(),
                  "ofdclient: invalid FN number (must be 16 digits): got " + std::to_string(fn.size()) + " chars");
        EXPECT_TRUE(header.error().is(kKindInvalidFNNumber));
    }
}

TEST(SizeLimit, BodiesAndContainerDataBeyondSixteenBitsAreRefused) {
    // 65535 is the largest value the 16-bit size field holds, and one more is refused with both
    // sizes named in the text.
    auto atLimit = CreateMessageHeader(Fn, "1.2", 0, 65535);
    ASSERT_TRUE(atLimit.ok());
    EXPECT_EQ(atLimit.value().BodySize, 65535);
    auto over = CreateMessageHeader(Fn, "1.2", 0, 65536);
    ASSERT_FALSE(over.ok());
    EXPECT_TRUE(over.error().is(kKindTooLarge));
    EXPECT_EQ(over.error().message(), "ofdclient: message body too large: 65536 > 65535 bytes");

    // The container's length field counts its own 32 header bytes too.
    ContainerHeader header = CreateContainerHeader();
    // 65503 data bytes plus the 32-byte header make 65535, written little-endian as FF FF. 65504
    // data bytes would need 65536.
    auto fits = SerializeContainer(header, Bytes(65503, 0x11));
    ASSERT_TRUE(fits.ok());
    EXPECT_EQ(fits.value().size(), 65535u);
    EXPECT_EQ(fits.value()[0], 0xFF);
    EXPECT_EQ(fits.value()[1], 0xFF);
    auto tooBig = SerializeContainer(header, Bytes(65504, 0x11));
    ASSERT_FALSE(tooBig.ok());
    EXPECT_TRUE(tooBig.error().is(kKindTooLarge));
    EXPECT_EQ(tooBig.error().message(), "ofdclient: container data too large: 65504 > 65503 bytes");
}

TEST(Container, HundredZeroBytesGiveKnownContainer) {
    ContainerHeader header = CreateContainerHeader();
    // 100 zero bytes make a 132-byte (0x84) container. It holds length 84 00, the CRC 0x9F6D
    // stored as 6D 9F, and the three fixed bytes. Then come 25 zero header bytes and 100 zero data
    // bytes, the 125 zeros checked below.
    auto container = SerializeContainer(header, Bytes(100, 0));
    ASSERT_TRUE(container.ok());
    const Bytes& c = container.value();
    ASSERT_EQ(c.size(), 132u);
    EXPECT_EQ(Bytes(c.begin(), c.begin() + 7), (Bytes{0x84, 0x00, 0x6D, 0x9F, 0xA5, 0x00, 0x01}));
    EXPECT_EQ(Bytes(c.begin() + 7, c.end()), Bytes(125, 0));
    EXPECT_EQ(header.Length, 132) << "the length is written back into the record";
    EXPECT_EQ(calculateContainerCRC(c), 0x9F6D);

    auto decoded = DeserializeContainer(c);
    ASSERT_TRUE(decoded.ok()) << decoded.error().message();
    EXPECT_EQ(decoded.value().data, Bytes(100, 0));
}

TEST(Container, EmptyDataGivesBareHeader) {
    ContainerHeader header = CreateContainerHeader();
    // With no data the container is just its 32-byte header, and it still reads back.
    auto container = SerializeContainer(header, {});
    ASSERT_TRUE(container.ok());
    EXPECT_EQ(container.value().size(), 32u);
    EXPECT_EQ(header.Length, 32);
    EXPECT_TRUE(DeserializeContainer(container.value()).ok());
}

TEST(Container, RealFnMessageIsReadAndItsContainerRebuiltByteForByte) {
    const Bytes message = testing::realFnMessage();
    // The 466 bytes are the 30-byte header plus the 436-byte body that BodySize announces, and
    // that body is itself a whole container.
    ASSERT_EQ(message.size(), 466u);
    auto decoded = DeserializeMessage(message);
    ASSERT_TRUE(decoded.ok()) << decoded.error().message();
    const MessageHeader& h = decoded.value().header;
    EXPECT_EQ(h.Signature, kMessageSignature);
    EXPECT_EQ(h.fnNumberText(), "9999078900005488");
    EXPECT_EQ(h.BodySize, 436);
    EXPECT_EQ(h.Flags, 0x0014);

    const Bytes& body = decoded.value().body;
    auto container = DeserializeContainer(body);
    ASSERT_TRUE(container.ok()) << container.error().message();
    const ContainerHeader& c = container.value().header;
    EXPECT_EQ(c.Length, 436) << "the whole container, header included";
    EXPECT_EQ((std::array<std::uint8_t, 3>{c.Byte4, c.Byte5, c.Byte6}), (std::array<std::uint8_t, 3>{0xA5, 0x0B, 0x01}));
    EXPECT_EQ(calculateContainerCRC(body), 0x7825);
    // 404 data bytes are the 436-byte container less its 32-byte header.
    EXPECT_EQ(container.value().data.size(), 404u);

    // Our rules give back the very bytes the FN wrote: length and CRC included.
    ContainerHeader rebuilt = c;
    // Zeroing Length makes SerializeContainer recompute it. An exact byte match then shows that
    // both the length rule and the CRC rule reproduce the FN's own output.
    rebuilt.Length = 0;
    auto again = SerializeContainer(rebuilt, container.value().data);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), body);
}

// What the container reader refuses; each case spoils a good container.
TEST(Container, ReaderRefusesContainersThatBreakTheRules) {
    ContainerHeader header = CreateContainerHeader();
    const Bytes good = SerializeContainer(header, bytesOf("document data")).value();
    struct Case {
        const char* name;
        std::function<void(Bytes&)> spoil;
        std::string message;
    };
    // The good container is 32 header bytes plus 13 data bytes, 45 in all, which gives the numbers
    // in the expected texts.
    const Case cases[] = {
        {"header cut short", [](Bytes& b) { b.resize(31); }, "ofdclient: container too short: 31 < 32 bytes"},
        {"a byte more", [](Bytes& b) { b.push_back(0); }, "ofdclient: container length field 45 does not match its 46 bytes"},
        {"a byte less", [](Bytes& b) { b.pop_back(); }, "ofdclient: container length field 45 does not match its 44 bytes"},
        {"data changed", [](Bytes& b) { b.back() ^= 1; }, "ofdclient: container CRC mismatch: got "},
        {"header byte changed", [](Bytes& b) { b[20] ^= 1; }, "ofdclient: container CRC mismatch: got "},
        {"CRC changed", [](Bytes& b) { b[2] ^= 1; }, "ofdclient: container CRC mismatch: got "},
        // The length of the data alone and a CRC over the zeroed field: not an FN's container.
        {"data length only",
         [](Bytes& b) {
             // Writes 13, the data length alone, into the low length byte (the high byte is
             // already 0), plus a CRC over all bytes with the CRC field zeroed. The length rule
             // refuses this before the CRC is checked.
             b[0] = static_cast<std::uint8_t>(b.size() - 32);
             b[2] = b[3] = 0;
             const std::uint16_t crc = calcCRC16(b);
             b[2] = static_cast<std::uint8_t>(crc);
             b[3] = static_cast<std::uint8_t>(crc >> 8);
         },
         "ofdclient: container length field 13 does not match its 45 bytes"},
    };
    ASSERT_TRUE(DeserializeContainer(good).ok());
    for (const auto& c : cases) {
        Bytes bytes = good;
        c.spoil(bytes);
        auto decoded = DeserializeContainer(bytes);
        ASSERT_FALSE(decoded.ok()) << c.name;
        // rfind at position 0 tests for a prefix. CRC texts are compared only up to "got ", since
        // the hex values depend on the spoiled bytes.
        EXPECT_EQ(decoded.error().message().rfind(c.message, 0), 0u) << c.name << ": " << decoded.error().message();
        EXPECT_TRUE(decoded.error().is(kKindBadContainer)) << c.name;
    }
}

TEST(Deserialize, RoundTripKeepsEveryField) {
    Bytes body = bytesOf("document body");
    // Flags 0x0116 set a bit outside the CRC bits, to show such bits survive the round trip.
    auto header = CreateMessageHeader(Fn, "1.05", 0x0016 | 0x0100, body.size());
    ASSERT_TRUE(header.ok());
    Bytes wire = SerializeMessage(header.value(), body);

    auto decoded = DeserializeMessage(wire);
    ASSERT_TRUE(decoded.ok()) << decoded.error().message();
    const MessageHeader& h = decoded.value().header;
    EXPECT_EQ(h.Signature, kMessageSignature);
    EXPECT_EQ(h.SProtoVersion, kSProtoVersionBytes);
    EXPECT_EQ(h.PProtoVersion, (std::array<std::uint8_t, 2>{0x01, 0x05}));
    EXPECT_EQ(h.fnNumberText(), Fn);
    EXPECT_EQ(h.BodySize, body.size());
    EXPECT_EQ(h.Flags, 0x0116) << "bits beyond the CRC bits are carried";
    // The expected CRC covers the first 28 bytes, everything before the CRC field, and then the
    // body.
    EXPECT_EQ(h.CRC, calculateMessageCRC(std::span(wire).first(28), body));
    EXPECT_EQ(decoded.value().body, body);
}

TEST(Deserialize, InputShorterThanHeaderFails) {
    for (std::size_t size : {0u, 1u, 29u}) {
        // Sizes 0, 1 and 29 all stop at the length check, before any field is read.
        auto decoded = DeserializeMessage(Bytes(size, 0x2A));
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error().message(), "message too short: " + std::to_string(size) + " < 30 bytes");
    }
}

TEST(Deserialize, BodyIsCutAtEndOfInputAndCheckedAsReceived) {
    // Header announces 20 bytes, only 10 follow; the CRC was made over those 10.
    Bytes shortBody(10, 0x5A);
    // The header announces 20 bytes but only 10 are serialised, and the CRC was computed over
    // those 10. The reader accepts them and keeps BodySize at 20.
    auto header = CreateMessageHeader(Fn, "1.2", kFlagCRCHeaderAndBody, 20);
    ASSERT_TRUE(header.ok());
    auto decoded = DeserializeMessage(SerializeMessage(header.value(), shortBody));
    ASSERT_TRUE(decoded.ok()) << decoded.error().message();
    EXPECT_EQ(decoded.value().body, shortBody);
    EXPECT_EQ(decoded.value().header.BodySize, 20);

    // A whole message cut short no longer matches its CRC.
    Bytes whole = messageWith(kFlagCRCHeaderAndBody, Bytes(10, 0x5A));
    // Dropping 3 bytes leaves a 7-byte body under a CRC made over 10, so the check fails.
    whole.resize(whole.size() - 3);
    EXPECT_TRUE(DeserializeMessage(whole).error().is(kKindCRCMismatch));

    // Bytes beyond the announced body are ignored.
    Bytes trailing = messageWith(kFlagCRCHeaderAndBody, bytesOf("abc"));
    // BodySize is 3, so the reader stops before the extra 0xEE.
    trailing.push_back(0xEE);
    auto withTrailing = DeserializeMessage(trailing);
    ASSERT_TRUE(withTrailing.ok());
    EXPECT_EQ(withTrailing.value().body, bytesOf("abc"));

    // An exactly-30-byte input has an empty body whatever size it announces.
    Bytes headerOnly(whole.begin(), whole.begin() + 30);
    // Bytes 26 and 27 are the flags, and zeroing them skips the CRC check. With nothing after byte
    // 29, the body is empty although BodySize says 10.
    headerOnly[26] = headerOnly[27] = 0;  // flags 0: no CRC to match
    auto bare = DeserializeMessage(headerOnly);
    ASSERT_TRUE(bare.ok());
    EXPECT_TRUE(bare.value().body.empty());
}

// Which corruptions each flag value notices.
struct CrcCoverageCase {
    MessageFlags flags;
    bool headerCovered;
    bool bodyCovered;
};

class CrcCoverage : public ::testing::TestWithParam<CrcCoverageCase> {};

void PrintTo(const CrcCoverageCase& c, std::ostream* os) { *os << "flags " << static_cast<unsigned>(c.flags); }

TEST_P(CrcCoverage, FlagsDecideWhatTheCrcCovers) {
    const auto& c = GetParam();
    Bytes clean = messageWith(c.flags, bytesOf("payload"));
    ASSERT_TRUE(DeserializeMessage(clean).ok());
    if (!c.headerCovered) {
        EXPECT_EQ(clean[28] | clean[29], 0) << "no CRC bit: the field is written as 0";
    }

    Bytes headerHit = clean;
    // Byte 10 lies inside the FN number, which spans bytes 8 to 23.
    headerHit[10] ^= 0x01;  // inside the FN number
    Bytes bodyHit = clean;
    bodyHit.back() ^= 0x01;
    EXPECT_EQ(DeserializeMessage(headerHit).error().is(kKindCRCMismatch), c.headerCovered);
    EXPECT_EQ(DeserializeMessage(bodyHit).error().is(kKindCRCMismatch), c.bodyCovered);

    // A CRC field holding anything else is noticed exactly when a CRC bit is set.
    Bytes crcHit = clean;
    crcHit[28] ^= 0xA5;
    EXPECT_EQ(DeserializeMessage(crcHit).ok(), !c.headerCovered);
}

// The table expects 0x0010 to carry no CRC and 0x0001 to cover the header only. It expects 0x0002,
// 0x0003 and 0x0016 to cover header and body.
INSTANTIATE_TEST_SUITE_P(Table, CrcCoverage,
                         ::testing::Values(CrcCoverageCase{0x0000, false, false}, CrcCoverageCase{0x0010, false, false},
                                           CrcCoverageCase{0x0001, true, false}, CrcCoverageCase{0x0002, true, true},
                                           CrcCoverageCase{0x0003, true, true}, CrcCoverageCase{0x0016, true, true}));

TEST(Deserialize, MismatchTextNamesReceivedThenComputedCrc) {
    Bytes wire = messageWith(kFlagCRCHeader, {});
    // Reads back, little-endian, the CRC the library wrote, to build the expected text.
    std::uint16_t computed = static_cast<std::uint16_t>(wire[28] | (wire[29] << 8));
    wire[28] = 0x0F;
    // Bytes 0F then AB read little-endian give 0xAB0F. The text therefore names AB0F as received,
    // followed by the computed value.
    wire[29] = 0xAB;
    char expected[80];
    std::snprintf(expected, sizeof expected, "ofdclient: CRC mismatch in response: got AB0F, expected %04X",
                  static_cast<unsigned>(computed));
    auto decoded = DeserializeMessage(wire);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error().message(), expected);
}

TEST(Errors, SentinelsKeepTextAndKindThroughWrapping) {
    struct Sentinel {
        const Error& error;
        const char* text;
        int kind;
    };
    const Sentinel sentinels[] = {
        {ErrInvalidFNNumber, "ofdclient: invalid FN number (must be 16 digits)", kKindInvalidFNNumber},
        {ErrInvalidFFDVersion, "ofdclient: invalid FFD version", kKindInvalidFFDVersion},
        {ErrConnectionFailed, "ofdclient: connection to OFD failed", kKindConnectionFailed},
        {ErrCRCMismatch, "ofdclient: CRC mismatch in response", kKindCRCMismatch},
        {ErrNoContainer, "ofdclient: response contains no container", kKindNoContainer},
        {ErrEmptyContainer, "ofdclient: container is empty", kKindEmptyContainer},
    };
    for (const auto& s : sentinels) {
        EXPECT_EQ(s.error.message(), s.text);
        // Wraps twice, once with a non-ASCII prefix. The text gains each prefix followed by ": ",
        // while the kind still matches only the original sentinel.
        Error wrapped = Error::wrap("ошибка отправки в ОФД", Error::wrap("failed to send message", s.error));
        EXPECT_EQ(wrapped.message(), std::string("ошибка отправки в ОФД: failed to send message: ") + s.text);
        for (const auto& other : sentinels) {
            EXPECT_EQ(wrapped.is(other.kind), &other == &s) << s.text << " vs " << other.text;
        }
    }
}

TEST(MessageSignature, MarksAWholeMessage) {
    auto header = CreateMessageHeader(Fn, "1.2", kPingFlags, 0);
    ASSERT_TRUE(header.ok());
    EXPECT_TRUE(hasMessageSignature(SerializeMessage(header.value(), {})));
    // Three bytes are too short, and five bytes with a different fourth byte do not match. An
    // empty input is too short as well.
    EXPECT_FALSE(hasMessageSignature(Bytes{0x2A, 0x08, 0x41}));
    EXPECT_FALSE(hasMessageSignature(Bytes{0x2A, 0x08, 0x41, 0x0B, 0x81}));
    EXPECT_FALSE(hasMessageSignature(Bytes{}));
}

}  // namespace
}  // namespace ts::ofd
