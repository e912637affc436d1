// A simulated OFD server for tests and the simulator program.
//
// Each connection carries one message: the server reads the 30-byte header and
// the body it announces, checks the signature 2A 08 41 0A, the FN number
// (16 ASCII digits), the CRC as the message's flags say, and a body that is
// either empty (a ping) or one document container as an FN builds it (length
// field counting the whole container, CRC over all but its own two bytes). It
// answers with a receipt message, then closes the connection. A message that
// fails a check is not answered: the connection is closed.
//
// The receipt (sim/ofd_receipt.h) carries the P-protocol bytes and the FN
// number of the message answered, flags 0x0002 (CRC over the header and the
// body), and a body naming the document in the container.
//
// Faults, settable at any time from any thread, change the answers that
// follow: refuse connections (accept and close at once), close after N bytes
// of the answer, a wrong CRC in the answer, an answer body of size 0, a delay
// before answering.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "sim/ofd_receipt.h"

namespace ts::sim {

class SimOfdServer {
public:
    // Port 0 picks a free port; port() tells which after start().
    explicit SimOfdServer(std::string host = "127.0.0.1", std::uint16_t port = 0);
    ~SimOfdServer();
    SimOfdServer(const SimOfdServer&) = delete;
    SimOfdServer& operator=(const SimOfdServer&) = delete;

    // Listens and serves on a thread of its own.
    Error start();
    // Stops serving and closes every connection; idempotent.
    void stop();

    std::uint16_t port() const;
    // "host:port", ready for the OFD client.
    std::string address() const;

    void setRefuseConnections(bool refuse);
    void setCloseAfterBytes(std::optional<std::size_t> bytes);
    void setWrongCrc(bool wrong);
    void setEmptyBody(bool empty);
    void setAnswerDelay(std::chrono::milliseconds delay);
    void clearFaults();

    // Connections accepted at the socket level, refused ones included.
    std::size_t connectionCount() const;
    // Messages that passed the checks (and were answered, faults permitting).
    std::size_t acceptedCount() const;
    // Messages read in full that failed a check.
    std::size_t rejectedCount() const;
    // The last message read in full, accepted or not.
    std::optional<std::vector<std::uint8_t>> lastMessage() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ts::sim
