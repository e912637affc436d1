/*
 * Writes and reads the 12-byte receipt body that names a document, and identifies a document by
 * its number, CRC-16 and length. The OFD server calls identifyDocument and receiptBody to answer a
 * message. The checking side uses isReceiptFor to test the envelope and the addressee, then
 * receiptDocument to read which document is confirmed. That identity can be compared with
 * identifyDocument of the document the checking side sent.
 */
#include "sim/ofd_receipt.h"

#include <algorithm>

#include "ofdclient/byte_reader.h"
#include "ofdclient/crc.h"
#include "ofdclient/protocol.h"

namespace ts::sim {
namespace {

constexpr std::uint16_t kTagDocumentNumber = 1040;
constexpr std::uint8_t kReceiptMark[] = {'R', 'C', 'P', 'T'};

// Tag 1040 among the TLVs of `data`, or inside one of them (a document is one
// STLV of its type holding its fields). Stops at the first TLV that does not fit.
std::optional<std::uint32_t> findDocumentNumber(std::span<const std::uint8_t> data, int depth) {
    ofd::ByteReader reader(data);
    while (reader.remaining() >= 4) {
        const std::uint16_t tag = *reader.u16le();
        const std::uint16_t length = *reader.u16le();
        const auto value = reader.bytes(length);
        if (!value) return std::nullopt;
        if (tag == kTagDocumentNumber && length == 4) {
            return ofd::ByteReader(*value).u32le();
        }
        if (depth > 0) {
            if (auto inner = findDocumentNumber(*value, depth - 1)) return inner;
        }
    }
    return std::nullopt;
}

void putLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    // Lowest byte first: 0x01020304 with 4 bytes gives 04 03 02 01.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

DocumentIdentity identifyDocument(std::span<const std::uint8_t> document) {
    // Depth 1 covers the top level and one level inside, which reaches the number inside a
    // document's STLV; a document without 1040 gets number 0. The size is the span's length cast
    // to 16 bits.
    return DocumentIdentity{findDocumentNumber(document, 1).value_or(0), ofd::calcCRC16(document),
                            static_cast<std::uint16_t>(document.size())};
}

std::vector<std::uint8_t> receiptBody(const DocumentIdentity& document) {
    // Mark, then number, CRC and size, little-endian: 4 + 4 + 2 + 2 = kReceiptBodySize bytes.
    std::vector<std::uint8_t> body(std::begin(kReceiptMark), std::end(kReceiptMark));
    putLe(body, document.number, 4);
    putLe(body, document.crc, 2);
    putLe(body, document.size, 2);
    return body;
}

bool isReceiptFor(const std::vector<std::uint8_t>& receipt, const std::string& fnSerial) {
    auto decoded = ofd::DeserializeMessage(receipt);
    if (!decoded.ok()) return false;
    const auto& header = decoded.value().header;
    // Trailing bytes after the declared body, or a body shorter than declared, make the size test
    // fail.
    return header.Signature == ofd::kMessageSignature && header.SProtoVersion == ofd::kSProtoVersionBytes &&
           receipt.size() == ofd::kMessageHeaderSize + header.BodySize && header.fnNumberText() == fnSerial;
}

std::optional<DocumentIdentity> receiptDocument(const std::vector<std::uint8_t>& receipt) {
    auto decoded = ofd::DeserializeMessage(receipt);
    if (!decoded.ok()) return std::nullopt;
    const auto& body = decoded.value().body;
    // Size and mark are both checked before reading, so the reads below stay within the 12 bytes.
    // The FN number in the header is not looked at here.
    if (body.size() != kReceiptBodySize || !std::equal(std::begin(kReceiptMark), std::end(kReceiptMark), body.begin())) {
        return std::nullopt;
    }
    ofd::ByteReader reader(body);
    // Skips the mark, which has already been compared.
    reader.bytes(4);
    DocumentIdentity named;
    named.number = *reader.u32le();
    named.crc = *reader.u16le();
    named.size = *reader.u16le();
    return named;
}

}  // namespace ts::sim
