// The accept loop's stop from another thread, on each system's form of the
// waker: connections are taken while it runs, and a wake ends the wait that
// is under way and every later one.
#include "sim/accept_waker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "testsupport/eventually.h"

namespace ts::sim {
namespace {

using asio::ip::tcp;

TEST(AcceptWaker, AcceptsUntilWokenThenRefusesAtOnce) {
    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const auto port = acceptor.local_endpoint().port();
    AcceptWaker waker;
    std::atomic<int> accepted{0};
    std::thread loop([&] {
        for (;;) {
            tcp::socket socket(io);
            if (!waker.accept(acceptor, socket)) return;
            ++accepted;
        }
    });

    asio::io_context clientIo;
    for (int i = 0; i < 3; ++i) {
        tcp::socket client(clientIo);
        asio::error_code ec;
        client.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
        ASSERT_FALSE(ec) << ec.message();
    }
    EXPECT_TRUE(testsupport::eventually([&] { return accepted.load() == 3; }));
    // The loop is blocked in its wait again: the wake ends it.
    waker.wake();
    loop.join();

    // Once woken, always woken.
    tcp::socket socket(io);
    EXPECT_FALSE(waker.accept(acceptor, socket));
}

}  // namespace
}  // namespace ts::sim
