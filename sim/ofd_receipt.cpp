#include "sim/ofd_receipt.h"

#include "ofdclient/protocol.h"

namespace ts::sim {

bool isReceiptFor(const std::vector<std::uint8_t>& receipt, const std::string& fnSerial) {
    auto decoded = ofd::DeserializeMessage(receipt);
    if (!decoded.ok()) return false;
    const auto& header = decoded.value().header;
    return header.Signature == ofd::kMessageSignature && header.SProtoVersion == ofd::kSProtoVersionBytes &&
           receipt.size() == ofd::kMessageHeaderSize + header.BodySize && header.fnNumberText() == fnSerial;
}

}  // namespace ts::sim
