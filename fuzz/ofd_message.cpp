// FN–OFD messages and document containers as a hostile OFD server or FN could
// hand them over, and the container and message built around any data.
#include <algorithm>

#include "fuzz/fuzz_check.h"
#include "ofdclient/crc.h"
#include "ofdclient/protocol.h"

namespace {

using namespace ts::ofd;
using ts::fuzz::check;

// A container that reads writes out again as the same bytes.
void checkContainerRewrites(std::span<const uint8_t> input) {
    ts::Result<DecodedContainer> decoded = DeserializeContainer(input);
    if (!decoded.ok()) return;
    ContainerHeader header = decoded.value().header;
    ts::Result<Bytes> again = SerializeContainer(header, decoded.value().data);
    check(again.ok(), "a container read does not write: " + again.error().message());
    check(std::equal(input.begin(), input.end(), again.value().begin(), again.value().end()),
          "a container read writes out as other bytes");
}

// A decoded message written out again gives the bytes it was read from; its
// CRC field only when the flags say it carries one. A document message's body
// is a container.
void checkMessageRewrites(std::span<const uint8_t> input) {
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
    checkContainerRewrites(m.body);
}

void checkBuildAndRead(std::span<const uint8_t> data) {
    ContainerHeader containerHeader = CreateContainerHeader();
    ts::Result<Bytes> container = SerializeContainer(containerHeader, data);
    if (!container.ok()) {
        check(data.size() > kMaxContainerDataSize, "container refused: " + container.error().message());
        return;
    }
    const Bytes& built = container.value();
    check(built.size() == kContainerHeaderSize + data.size() && containerHeader.Length == built.size(),
          "container length");
    const uint16_t crc = static_cast<uint16_t>(built[2] | built[3] << 8);
    // The CRC covers every byte but its own two.
    Bytes covered = built;
    covered.erase(covered.begin() + 2, covered.begin() + 4);
    check(calcCRC16(covered) == crc, "container CRC");
    ts::Result<DecodedContainer> readBack = DeserializeContainer(built);
    check(readBack.ok(), "a built container does not read: " + readBack.error().message());
    check(std::equal(data.begin(), data.end(), readBack.value().data.begin(), readBack.value().data.end()),
          "container data changed on the way");

    for (MessageFlags flags : {kDocumentFlags, kPingFlags, MessageFlags{0}}) {
        ts::Result<MessageHeader> header = CreateMessageHeader("9999078900001234", "1.05", flags, built.size());
        check(header.ok(), "header refused: " + header.error().message());
        const Bytes message = SerializeMessage(header.value(), built);
        ts::Result<DecodedMessage> read = DeserializeMessage(message);
        check(read.ok(), "a built message does not read: " + read.error().message());
        check(read.value().body == built, "body changed on the way");
        check(read.value().header.FnNumber == header.value().FnNumber &&
                  read.value().header.PProtoVersion == header.value().PProtoVersion &&
                  read.value().header.Flags == flags,
              "header changed on the way");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    checkMessageRewrites(input);
    checkContainerRewrites(input);
    checkBuildAndRead(input);

    const std::string text = ts::fuzz::inputText(data, size);
    (void)FFDVersionToBytes(text);
    if (size >= kFnNumberSize) {
        (void)CreateMessageHeader(text.substr(0, kFnNumberSize), text.substr(kFnNumberSize), 0, size);
    }
    return 0;
}
