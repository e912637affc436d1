/*
 * Converts between in-memory records and the byte layouts of FN–OFD messages and document
 * containers. Message serialisation writes the 30-byte header little-endian, appends the body,
 * then fills the CRC chosen by crcByFlags; deserialisation reads the same fields through a
 * ByteReader and checks that CRC. Containers follow the same pattern with a 32-byte header whose
 * length and CRC are computed last, over the finished bytes. The CRC helpers chain crc16Update
 * over pieces.
 */
#include "ofdclient/protocol.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "ofdclient/byte_reader.h"
#include "ofdclient/crc.h"

namespace ts::ofd {
namespace {

struct FFDVersionEntry {
    const char* text;
    std::array<std::uint8_t, 2> bytes;
};

// Texts are matched exactly, and several spellings share one byte pair. Anything else, such as
// "1.3", "1.050" or "1.2 " with a trailing space, is refused.
constexpr FFDVersionEntry kFFDVersions[] = {
    {"1", {0x01, 0x00}},    {"1.0", {0x01, 0x00}}, {"1.00", {0x01, 0x00}},
    {"1.05", {0x01, 0x05}}, {"1.1", {0x01, 0x10}}, {"1.10", {0x01, 0x10}},
    {"1.2", {0x01, 0x20}},  {"1.20", {0x01, 0x20}},
};

// Prints four upper-case hex digits with leading zeros, so 0xAB0F becomes AB0F.
std::string hex4(std::uint16_t value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(value));
    return buf;
}

Error tooLarge(const char* what, std::size_t size, std::size_t limit) {
    return Error("ofdclient: " + std::string(what) + " too large: " + std::to_string(size) + " > " +
                     std::to_string(limit) + " bytes",
                 kKindTooLarge);
}

Error badContainer(const std::string& detail) { return Error("ofdclient: " + detail, kKindBadContainer); }

// Writes little-endian, so 0x0084 at offset 0 becomes 84 00. The caller must have sized out to
// hold both bytes.
void putU16(Bytes& out, std::size_t offset, std::uint16_t value) {
    out[offset] = static_cast<std::uint8_t>(value & 0xFF);
    out[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

template <std::size_t N>
void putArray(Bytes& out, std::size_t offset, const std::array<std::uint8_t, N>& value) {
    std::copy(value.begin(), value.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The CRC a message with these flags carries, or nothing when it carries none.
std::optional<std::uint16_t> crcByFlags(MessageFlags flags, std::span<const std::uint8_t> covered,
                                        std::span<const std::uint8_t> body) {
    // The header-and-body bit is tested first, so a value with both CRC bits covers the body too.
    // With neither bit, the CRC field is not used.
    if (flags & kFlagCRCHeaderAndBody) return calculateMessageCRC(covered, body);
    if (flags & kFlagCRCHeader) return calculateMessageCRC(covered, {});
    return std::nullopt;
}

}  // namespace

Result<std::array<std::uint8_t, 2>> FFDVersionToBytes(const std::string& version) {
    for (const auto& entry : kFFDVersions) {
        if (version == entry.text) return entry.bytes;
    }
    return withDetail(ErrInvalidFFDVersion, version);
}

Result<MessageHeader> CreateMessageHeader(const std::string& fnNumber, const std::string& ffdVersion,
                                          MessageFlags flags, std::size_t bodySize) {
    // Checks run in this order: FN length, then version, then size. The first one that fails is
    // the error returned, and the version error is passed on unchanged.
    if (fnNumber.size() != kFnNumberSize) {
        return withDetail(ErrInvalidFNNumber, "got " + std::to_string(fnNumber.size()) + " chars");
    }
    auto proto = FFDVersionToBytes(ffdVersion);
    if (!proto.ok()) return proto.error();
    if (bodySize > kMaxBodySize) return tooLarge("message body", bodySize, kMaxBodySize);

    MessageHeader header;
    header.Signature = kMessageSignature;
    header.SProtoVersion = kSProtoVersionBytes;
    header.PProtoVersion = proto.value();
    std::copy(fnNumber.begin(), fnNumber.end(), header.FnNumber.begin());
    // The size check above keeps this cast from truncating: 65535 fits, and 65536 was already
    // refused.
    header.BodySize = static_cast<std::uint16_t>(bodySize);
    header.Flags = flags;
    header.CRC = 0;
    return header;
}

Bytes SerializeMessage(const MessageHeader& header, std::span<const std::uint8_t> body) {
    // BodySize is written from the header as it stands, not from body.size(), so the two may
    // disagree. The buffer itself is sized by the real body.
    Bytes out(kMessageHeaderSize + body.size(), 0);
    putArray(out, 0, header.Signature);
    putArray(out, 4, header.SProtoVersion);
    putArray(out, 6, header.PProtoVersion);
    putArray(out, 8, header.FnNumber);
    putU16(out, 24, header.BodySize);
    putU16(out, 26, header.Flags);
    std::copy(body.begin(), body.end(), out.begin() + kMessageHeaderSize);

    // The CRC is computed only after the header fields and body are in place. It covers the bytes
    // before the CRC field, then the body.
    std::span<const std::uint8_t> covered(out.data(), kMessageCRCCoveredSize);
    putU16(out, 28, crcByFlags(header.Flags, covered, body).value_or(0));
    return out;
}

Result<DecodedMessage> DeserializeMessage(std::span<const std::uint8_t> message) {
    if (message.size() < kMessageHeaderSize) {
        return Error("message too short: " + std::to_string(message.size()) + " < " +
                         std::to_string(kMessageHeaderSize) + " bytes",
                     kKindMessageTooShort);
    }
    ByteReader reader(message);
    DecodedMessage decoded;
    MessageHeader& h = decoded.header;
    // The length check above guarantees the 30 header bytes are present.
    h.Signature = *reader.array<4>();
    h.SProtoVersion = *reader.array<2>();
    h.PProtoVersion = *reader.array<2>();
    h.FnNumber = *reader.array<kFnNumberSize>();
    h.BodySize = *reader.u16le();
    h.Flags = *reader.u16le();
    h.CRC = *reader.u16le();

    // Reading at most BodySize bytes cuts the body at the end of the input and ignores anything
    // past it. The CRC is then checked over what was actually received.
    auto body = reader.upTo(h.BodySize);
    auto expected = crcByFlags(h.Flags, message.first(kMessageCRCCoveredSize), body);
    // With no CRC flag set, whatever the CRC field holds is accepted.
    if (expected && *expected != h.CRC) {
        return withDetail(ErrCRCMismatch, "got " + hex4(h.CRC) + ", expected " + hex4(*expected));
    }
    decoded.body.assign(body.begin(), body.end());
    return decoded;
}

ContainerHeader CreateContainerHeader() {
    ContainerHeader header;
    header.Byte4 = 0xA5;
    header.Byte5 = 0x00;
    header.Byte6 = 0x01;
    return header;
}

bool hasMessageSignature(std::span<const std::uint8_t> data) {
    return data.size() >= kMessageSignature.size() &&
           std::equal(kMessageSignature.begin(), kMessageSignature.end(), data.begin());
}

Result<Bytes> SerializeContainer(ContainerHeader& header, std::span<const std::uint8_t> data) {
    if (data.size() > kMaxContainerDataSize) return tooLarge("container data", data.size(), kMaxContainerDataSize);
    // The length counts the 32 header bytes too: 100 data bytes give 132, and the largest accepted
    // data, 65503 bytes, gives 65535.
    header.Length = static_cast<std::uint16_t>(kContainerHeaderSize + data.size());

    Bytes out(kContainerHeaderSize + data.size(), 0);
    putU16(out, 0, header.Length);
    out[4] = header.Byte4;
    out[5] = header.Byte5;
    out[6] = header.Byte6;
    putArray(out, 7, header.Rest);
    std::copy(data.begin(), data.end(), out.begin() + kContainerHeaderSize);
    // The CRC goes in last, over the finished bytes. calculateContainerCRC skips its own field, so
    // the zeros still there do not matter.
    putU16(out, 2, calculateContainerCRC(out));
    return out;
}

Result<DecodedContainer> DeserializeContainer(std::span<const std::uint8_t> container) {
    if (container.size() < kContainerHeaderSize) {
        return badContainer("container too short: " + std::to_string(container.size()) + " < " +
                            std::to_string(kContainerHeaderSize) + " bytes");
    }
    ByteReader reader(container);
    DecodedContainer decoded;
    ContainerHeader& h = decoded.header;
    // The length check above guarantees the 32 header bytes are present.
    h.Length = *reader.u16le();
    const std::uint16_t crc = *reader.u16le();
    h.Byte4 = *reader.u8();
    h.Byte5 = *reader.u8();
    h.Byte6 = *reader.u8();
    h.Rest = *reader.array<25>();
    // The length field must equal the bytes given exactly, so both extra and missing trailing
    // bytes are refused before the CRC is looked at.
    if (h.Length != container.size()) {
        return badContainer("container length field " + std::to_string(h.Length) + " does not match its " +
                            std::to_string(container.size()) + " bytes");
    }
    if (const std::uint16_t expected = calculateContainerCRC(container); expected != crc) {
        return badContainer("container CRC mismatch: got " + hex4(crc) + ", expected " + hex4(expected));
    }
    const auto data = container.subspan(kContainerHeaderSize);
    decoded.data.assign(data.begin(), data.end());
    return decoded;
}

std::uint16_t calculateContainerCRC(std::span<const std::uint8_t> container) {
    const std::size_t size = container.size();
    // The min calls keep both slices in range for inputs under 4 bytes. For example, 3 bytes give
    // bytes 0–1 followed by an empty tail.
    return crc16Update(crc16Update(kCrc16Initial, container.first(std::min<std::size_t>(size, 2))),
                       container.subspan(std::min<std::size_t>(size, 4)));
}

std::uint16_t calculateMessageCRC(std::span<const std::uint8_t> headerBytes, std::span<const std::uint8_t> body) {
    return crc16Update(crc16Update(kCrc16Initial, headerBytes), body);
}

}  // namespace ts::ofd
