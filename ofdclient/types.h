// Records of the FN–OFD exchange format: the 30-byte message header and the
// 32-byte document container header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ts::ofd {

// CRC mode and other bits of a message header. Bits other than the two CRC
// bits are carried unchanged.
using MessageFlags = std::uint16_t;

// CRC over header bytes 0–27 only.
inline constexpr MessageFlags kFlagCRCHeader = 0x0001;
// CRC over header bytes 0–27 followed by the body; wins over kFlagCRCHeader.
inline constexpr MessageFlags kFlagCRCHeaderAndBody = 0x0002;
// What this program puts on document and ping messages.
inline constexpr MessageFlags kDocumentFlags = 0x0016;
inline constexpr MessageFlags kPingFlags = 0x0001;

inline constexpr std::size_t kMessageHeaderSize = 30;
// Header bytes a message CRC covers (everything before the CRC field).
inline constexpr std::size_t kMessageCRCCoveredSize = 28;
inline constexpr std::size_t kContainerHeaderSize = 32;
inline constexpr std::size_t kFnNumberSize = 16;
// Largest body the 16-bit size field can describe.
inline constexpr std::size_t kMaxBodySize = 0xFFFF;
// A container's length field counts its own header too, so its data is
// limited to what is left of 65535 bytes.
inline constexpr std::size_t kMaxContainerDataSize = kMaxBodySize - kContainerHeaderSize;

inline constexpr std::array<std::uint8_t, 4> kMessageSignature{0x2A, 0x08, 0x41, 0x0A};
inline constexpr std::array<std::uint8_t, 2> kSProtoVersionBytes{0x81, 0xA2};

struct MessageHeader {
    std::array<std::uint8_t, 4> Signature{};
    std::array<std::uint8_t, 2> SProtoVersion{};
    std::array<std::uint8_t, 2> PProtoVersion{};
    std::array<std::uint8_t, kFnNumberSize> FnNumber{};
    std::uint16_t BodySize = 0;
    MessageFlags Flags = 0;
    std::uint16_t CRC = 0;

    std::string fnNumberText() const { return std::string(FnNumber.begin(), FnNumber.end()); }
};

// The fields of a container header that are not computed: the length (filled
// by SerializeContainer) and the bytes written at offsets 4 to 31.
struct ContainerHeader {
    // The whole container, its 32-byte header included, as an FN counts it.
    std::uint16_t Length = 0;
    std::uint8_t Byte4 = 0;
    std::uint8_t Byte5 = 0;
    std::uint8_t Byte6 = 0;
    // Offsets 7–31: zero in the containers this program builds; an FN puts
    // data of its own there, which is carried unchanged.
    std::array<std::uint8_t, 25> Rest{};
};

}  // namespace ts::ofd
