// The receipts of the simulated OFD, shared by the OFD server that writes them
// and the simulated FN that checks them.
//
// A receipt is an ordinary FN–OFD message addressed to the FN of the message
// answered; its 12-byte body names the document it confirms:
//   "RCPT" (52 43 50 54),
//   u32 LE  the document's number (its tag 1040; 0 when it carries none),
//   u16 LE  CRC-16 of the document's bytes (the container's data),
//   u16 LE  the document's length in bytes.
// So the FN can tell a receipt for its first unsent document from a receipt
// for another one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ts::sim {

inline constexpr std::size_t kReceiptBodySize = 12;

struct DocumentIdentity {
    std::uint32_t number = 0;
    std::uint16_t crc = 0;
    std::uint16_t size = 0;
    bool operator==(const DocumentIdentity&) const = default;
};

// The identity of a document as it travels in a container: its TLV data.
DocumentIdentity identifyDocument(std::span<const std::uint8_t> document);

std::vector<std::uint8_t> receiptBody(const DocumentIdentity& document);

// True when `receipt` is one whole, well-formed FN–OFD message (signature,
// S-protocol version, body size matching the bytes present, CRC as its flags
// say) addressed to the FN `fnSerial`.
bool isReceiptFor(const std::vector<std::uint8_t>& receipt, const std::string& fnSerial);

// The document a well-formed receipt names; nothing when its body is not a
// receipt body.
std::optional<DocumentIdentity> receiptDocument(const std::vector<std::uint8_t>& receipt);

}  // namespace ts::sim
