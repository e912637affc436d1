// A listener on 127.0.0.1 whose backlog is already full: it never accepts, and
// the kernel drops new connection requests, so a dial to it neither succeeds
// nor fails until the dialler gives up.
#pragma once

#include <string>

#include <asio.hpp>

namespace ts::testsupport {

class StalledListener {
public:
    StalledListener() : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}), filler_(io_) {
        acceptor_.listen(0);
        filler_.connect(acceptor_.local_endpoint());
    }
    int port() const { return acceptor_.local_endpoint().port(); }
    std::string address() const { return "127.0.0.1:" + std::to_string(port()); }

private:
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    asio::ip::tcp::socket filler_;
};

}  // namespace ts::testsupport
