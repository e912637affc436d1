/*
 * Turns a document, or a message the caller already built, into one exchange through the Transport
 * and checks the answer. Send and Ping build a header with CreateMessageHeader and serialise it
 * with the body, while SendRaw sends the caller's bytes unchanged. Send and SendRaw both pass the
 * answer to responseFrom, which deserialises it and refuses an empty body. The client owns its
 * transport, and Close only forwards to it.
 */
#include "ofdclient/client.h"

#include "ofdclient/errors.h"
#include "ofdclient/protocol.h"
#include "ofdclient/types.h"

namespace ts::ofd {
namespace {

// Checks and splits an answer message: its CRC as its flags say, and a body
// that must not be empty.
Result<SendResponse> responseFrom(std::vector<std::uint8_t> answer) {
    // The body is copied out of the answer here, so moving the answer into RawMessage afterwards
    // leaves Receipt intact.
    auto decoded = DeserializeMessage(answer);
    if (!decoded.ok()) return Error::wrap("failed to deserialize response", decoded.error());
    // An answer that passes its CRC check but has no body bytes is refused rather than returned
    // with an empty Receipt. A 30-byte header-only answer is one such case.
    if (decoded.value().body.empty()) return ErrNoContainer;
    return SendResponse{std::move(decoded.value().body), std::move(answer)};
}

}  // namespace

OfdClient::OfdClient(Config cfg)
    : OfdClient(cfg, std::make_unique<TCPTransport>(cfg.Timeout, cfg.RetryCount, cfg.RetryInterval, cfg.Logger)) {}

OfdClient::OfdClient(Config cfg, std::unique_ptr<Transport> transport)
    : cfg_(std::move(cfg)), transport_(std::move(transport)) {}

void OfdClient::log(const std::string& line) const {
    // With no Logger set, every progress line is dropped.
    if (cfg_.Logger) cfg_.Logger(line);
}

Error OfdClient::Close() { return transport_->Close(); }

Error OfdClient::Ping(const Context& ctx, const std::string& address, const std::string& fnNumber) {
    // Ping always sends FFD version 1.2 and an empty body, so the FN number length is the only
    // caller input it checks.
    if (fnNumber.size() != kFnNumberSize) return ErrInvalidFNNumber;
    auto header = CreateMessageHeader(fnNumber, "1.2", kPingFlags, 0);
    if (!header.ok()) return Error::wrap("failed to create message header", header.error());
    auto message = SerializeMessage(header.value(), {});
    // Only the transport's error is returned; any answer bytes are discarded unread.
    return transport_->Send(ctx, address, message).error();
}

Result<SendResponse> OfdClient::Send(const Context& ctx, const SendRequest& request) {
    if (request.FnNumber.size() != kFnNumberSize) return ErrInvalidFNNumber;
    // An empty version gets its own sentinel here. Any other unknown text is refused by
    // CreateMessageHeader and comes back wrapped.
    if (request.FFDVersion.empty()) return ErrInvalidFFDVersion;
    if (request.Container.empty()) return ErrEmptyContainer;

    auto header = CreateMessageHeader(request.FnNumber, request.FFDVersion, kDocumentFlags, request.Container.size());
    if (!header.ok()) return Error::wrap("failed to create message header", header.error());
    auto message = SerializeMessage(header.value(), request.Container);

    log("Sending document to OFD, FN: " + request.FnNumber + ", FFD: " + request.FFDVersion +
        ", size: " + std::to_string(request.Container.size()) + " bytes");
    auto answer = transport_->Send(ctx, request.OfdAddress, message);
    if (!answer.ok()) return Error::wrap("failed to send message", answer.error());
    return responseFrom(std::move(answer.value()));
}

Result<SendResponse> OfdClient::SendRaw(const Context& ctx, const std::string& address,
                                        std::span<const std::uint8_t> message) {
    // No header is built or checked on the way out; only the answer goes through responseFrom.
    if (message.empty()) return ErrEmptyContainer;
    log("Sending RAW message to OFD, size: " + std::to_string(message.size()) + " bytes");
    auto answer = transport_->Send(ctx, address, message);
    if (!answer.ok()) return Error::wrap("failed to send raw message", answer.error());
    return responseFrom(std::move(answer.value()));
}

}  // namespace ts::ofd
