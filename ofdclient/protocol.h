// Building and reading FN–OFD messages and document containers. Pure data
// handling: no I/O, nothing logged, every failure returned as an error value.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/error.h"
#include "ofdclient/errors.h"
#include "ofdclient/types.h"

namespace ts::ofd {

using ts::Bytes;

// The two P-protocol bytes for an FFD version text ("1.05" → 01 05).
Result<std::array<std::uint8_t, 2>> FFDVersionToBytes(const std::string& version);

// A header with the fixed signature and S-protocol version and CRC 0. Refuses
// an FN number that is not 16 bytes and a body size beyond 65535.
Result<MessageHeader> CreateMessageHeader(const std::string& fnNumber, const std::string& ffdVersion,
                                          MessageFlags flags, std::size_t bodySize);

// Header (BodySize taken as it stands) followed by the body, with the CRC the
// flags ask for. The header record is not changed.
Bytes SerializeMessage(const MessageHeader& header, std::span<const std::uint8_t> body);

struct DecodedMessage {
    MessageHeader header;
    Bytes body;
};

// Reads a received message. The body is cut at the end of the input when the
// input is shorter than BodySize announces; the CRC is checked as the flags say.
Result<DecodedMessage> DeserializeMessage(std::span<const std::uint8_t> message);

// Whether the bytes begin with the message signature: an FN document that is
// already a whole FN–OFD message.
bool hasMessageSignature(std::span<const std::uint8_t> data);

// A container header with 0xA5, 0x00, 0x01 in bytes 4, 5 and 6.
ContainerHeader CreateContainerHeader();

// 32-byte container header followed by the data, laid out as an FN lays it
// out: the length field counts the whole container, and the CRC covers every
// byte but its own two. Writes the length back into `header`. Refuses data
// that would make the container longer than 65535 bytes.
Result<Bytes> SerializeContainer(ContainerHeader& header, std::span<const std::uint8_t> data);

struct DecodedContainer {
    ContainerHeader header;
    Bytes data;
};

// Reads a container by the same rules: at least the 32-byte header, a length
// field equal to the bytes given, and a matching CRC.
Result<DecodedContainer> DeserializeContainer(std::span<const std::uint8_t> container);

// CRC of a container: bytes 0–1, then 4 to the end (its CRC field left out).
std::uint16_t calculateContainerCRC(std::span<const std::uint8_t> container);

// CRC over the header bytes given (callers pass bytes 0–27) and then the body.
std::uint16_t calculateMessageCRC(std::span<const std::uint8_t> headerBytes, std::span<const std::uint8_t> body);

}  // namespace ts::ofd
