// The OFD client: builds a document message (or passes a ready one through),
// delivers it through a Transport and checks and splits the answer.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/error.h"
#include "ofdclient/config.h"
#include "ofdclient/context.h"
#include "ofdclient/transport.h"

namespace ts::ofd {

struct SendRequest {
    std::string OfdAddress;  // "host:port"
    std::string FnNumber;    // 16 characters
    std::string FFDVersion;  // a text FFDVersionToBytes accepts
    std::vector<std::uint8_t> Container;
};

struct SendResponse {
    std::vector<std::uint8_t> Receipt;     // body of the answer message
    std::vector<std::uint8_t> RawMessage;  // the whole answer, header and body
};

class Client {
public:
    virtual ~Client() = default;
    virtual Error Close() = 0;
    virtual Error Ping(const Context& ctx, const std::string& address, const std::string& fnNumber) = 0;
    virtual Result<SendResponse> Send(const Context& ctx, const SendRequest& request) = 0;
    virtual Result<SendResponse> SendRaw(const Context& ctx, const std::string& address,
                                         std::span<const std::uint8_t> message) = 0;
};

// Serves one exchange at a time; made for one transfer and closed after it.
class OfdClient : public Client {
public:
    // Over a TCPTransport made from the config's timeout, retries and logger.
    explicit OfdClient(Config cfg);
    OfdClient(Config cfg, std::unique_ptr<Transport> transport);

    Error Close() override;
    Error Ping(const Context& ctx, const std::string& address, const std::string& fnNumber) override;
    Result<SendResponse> Send(const Context& ctx, const SendRequest& request) override;
    Result<SendResponse> SendRaw(const Context& ctx, const std::string& address,
                                 std::span<const std::uint8_t> message) override;

private:
    void log(const std::string& line) const;

    Config cfg_;
    std::unique_ptr<Transport> transport_;
};

}  // namespace ts::ofd
