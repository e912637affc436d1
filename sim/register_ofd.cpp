// The exchange with the OFD through the PC: reading the first unsent message
// in blocks and loading the OFD's receipt for it.
#include <algorithm>

#include "driver/text_encoding.h"
#include "ofdclient/types.h"
#include "sim/fiscal_documents.h"
#include "sim/ofd_receipt.h"

namespace ts::sim {
namespace {

constexpr int64_t kMaxBlock = 1000;
constexpr size_t kFnNumberAt = 8;  // after the signature and the two protocol versions

std::string beginRead(Device& d, const Command&) {
    if (d.session.ofdMessage) return errorAnswer(48);
    if (d.state.unsent.empty()) return errorAnswer(49);
    const ArchiveDocument* doc = findDocument(d.state, d.state.unsent.front());
    if (!doc) return errorAnswer(68);
    d.session.ofdMessage = ofdMessageFor(*doc, d.state.fn);
    return Answer().attr("LENGTH", static_cast<int64_t>(d.session.ofdMessage->size())).str();
}

std::string readBlock(Device& d, const Command& c) {
    if (!d.session.ofdMessage) return errorAnswer(52);
    const auto offset = parseInteger(c.attr("OFFSET").value_or(""));
    const auto length = parseInteger(c.attr("LENGTH").value_or(""));
    if (!offset || *offset < 0) return errorAnswer(200, "OFFSET");
    if (!length || *length < 0 || *length > kMaxBlock) return errorAnswer(200, "LENGTH");
    const auto& message = *d.session.ofdMessage;
    const int64_t size = static_cast<int64_t>(message.size());
    const int64_t from = std::min(*offset, size);
    const int64_t take = std::min(*length, size - from);
    const std::vector<uint8_t> block(message.begin() + from, message.begin() + from + take);
    return Answer().attr("LENGTH", take).inner(driver::toHexUpper(block)).str();
}

std::string endRead(Device& d, const Command&) {
    if (!d.session.ofdMessage) return errorAnswer(52);
    d.session.ofdMessage.reset();
    return kOkAnswer;
}

// A receipt for the FN's first unsent document removes it from the queue. A
// message to another FN is refused with 60, a receipt naming another document
// with 59 (its number) or 61 (its content), anything else with 58.
std::string loadReceipt(Device& d, const Command& c) {
    if (d.session.ofdMessage || d.state.unsent.empty()) return errorAnswer(55);
    const auto length = parseInteger(c.attr("LENGTH").value_or(""));
    auto receipt = driver::fromHex(c.innerText());
    if (!receipt.ok() || !length || *length != static_cast<int64_t>(receipt.value().size())) return errorAnswer(58);
    const std::vector<uint8_t>& bytes = receipt.value();
    if (!isReceiptFor(bytes, d.state.fn.serial)) {
        const auto fn = bytes.begin() + kFnNumberAt;
        const bool wellFormed = bytes.size() >= ofd::kMessageHeaderSize &&
                                isReceiptFor(bytes, std::string(fn, fn + ofd::kFnNumberSize));
        return errorAnswer(wellFormed ? 60 : 58);
    }
    const std::optional<DocumentIdentity> named = receiptDocument(bytes);
    if (!named) return errorAnswer(58);
    const ArchiveDocument* doc = findDocument(d.state, d.state.unsent.front());
    if (!doc) return errorAnswer(68);
    const DocumentIdentity expected = identifyDocument(ofdDocumentOf(*doc, d.state.fn));
    if (named->number != expected.number) return errorAnswer(59);
    if (*named != expected) return errorAnswer(61);
    d.state.unsent.erase(d.state.unsent.begin());
    if (d.state.unsent.empty() && d.state.fn.phase == kPhaseClosed) d.state.fn.phase = kPhaseArchived;
    return kOkAnswer;
}

}  // namespace

const std::vector<Route>& ofdRoutes() {
    static const std::vector<Route> routes = {
        {"Do", "OFD", "BEGIN", beginRead, false},
        {"Do", "OFD", "READ", readBlock, false},
        {"Do", "OFD", "END", endRead, false},
        {"Do", "OFD", "CANCEL", endRead, false},
        {"Do", "OFD", "LOAD", loadReceipt, true},
    };
    return routes;
}

}  // namespace ts::sim
