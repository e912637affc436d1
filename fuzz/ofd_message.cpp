// FN–OFD messages as a hostile OFD server could answer, and the container and
// message built around any document data.
#include <algorithm>

#include "fuzz/fuzz_check.h"
#include "ofdclient/crc.h"
#include "ofdclient/protocol.h"

namespace {

using namespace ts::ofd;
using ts::fuzz::check;

// A decoded message written out again gives the bytes it was read from; its
// CRC field only when the flags say it carries one.
void checkDecodedRewrites(std::span<const uint8_t> input) {
    ts::Result<DecodedMessage> decoded = DeserializeMessage(input);
    if (!decoded.ok()) return;
    const DecodedMessage& m = decoded.value();
    check(m.body.size() <= m.header.BodySize, "body longer than its announced size");
    const Bytes again = SerializeMessage(m.header, m.body);
    check(again.size() == kMessageHeaderSize + m.body.size() && again.size() <= input.size(),
          "rewritten message has another size");
    const bool carriesCrc = (m.header.Flags & (kFlagCRCHeader | kFlagCRCHeaderAndBody)) != 0;
    for (size_t i = 0; i < again.size(); ++i) {
        if (!carriesCrc && (i == 28 || i == 29)) continue;
        check(again[i] == input[i], "rewritten message differs at byte " + std::to_string(i));
    }
}

void checkBuildAndRead(std::span<const uint8_t> data) {
    ContainerHeader containerHeader = CreateContainerHeader();
    ts::Result<Bytes> container = SerializeContainer(containerHeader, data);
    if (!container.ok()) {
        check(data.size() > kMaxBodySize, "container refused: " + container.error().message());
        return;
    }
    Bytes unsigned_ = container.value();
    check(unsigned_.size() == kContainerHeaderSize + data.size() && containerHeader.Length == data.size(),
          "container length");
    const uint16_t crc = static_cast<uint16_t>(unsigned_[2] | unsigned_[3] << 8);
    unsigned_[2] = unsigned_[3] = 0;
    check(calcCRC16(unsigned_) == crc, "container CRC");

    for (MessageFlags flags : {kDocumentFlags, kPingFlags, MessageFlags{0}}) {
        ts::Result<MessageHeader> header =
            CreateMessageHeader("9999078900001234", "1.05", flags, container.value().size());
        if (!header.ok()) {
            check(container.value().size() > kMaxBodySize, "header refused: " + header.error().message());
            return;
        }
        const Bytes message = SerializeMessage(header.value(), container.value());
        ts::Result<DecodedMessage> read = DeserializeMessage(message);
        check(read.ok(), "a built message does not read: " + read.error().message());
        check(read.value().body == container.value(), "body changed on the way");
        check(read.value().header.FnNumber == header.value().FnNumber &&
                  read.value().header.PProtoVersion == header.value().PProtoVersion &&
                  read.value().header.Flags == flags,
              "header changed on the way");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    checkDecodedRewrites(input);
    checkBuildAndRead(input);

    const std::string text = ts::fuzz::inputText(data, size);
    (void)FFDVersionToBytes(text);
    if (size >= kFnNumberSize) {
        (void)CreateMessageHeader(text.substr(0, kFnNumberSize), text.substr(kFnNumberSize), 0, size);
    }
    return 0;
}
