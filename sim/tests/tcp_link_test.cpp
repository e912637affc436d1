// The simulated register's TCP link against clients that misbehave: commands
// that never end, clients that say nothing.
#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <asio.hpp>

#include "sim/link_faults.h"
#include "sim/register.h"
#include "sim/tcp_server.h"
#include "testsupport/recording_handler.h"

namespace ts::sim::test {
namespace {

using namespace std::chrono_literals;

// A client on loopback whose every wait has a limit, so a server that neither
// answers nor closes fails the test instead of hanging it.
class RawClient {
public:
    explicit RawClient(int port) : socket_(io_) {
        socket_.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    }
    // False once the server has closed its end.
    bool write(std::string_view bytes) {
        asio::error_code ec;
        asio::write(socket_, asio::buffer(bytes.data(), bytes.size()), ec);
        return !ec;
    }
    // What the server sent before closing; nothing when it has not closed
    // within `limit`.
    std::optional<std::string> readUntilClosed(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::string received;
        char buf[4096];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{socket_.native_handle(), POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) == 0) return std::nullopt;
            asio::error_code ec;
            const std::size_t n = socket_.read_some(asio::buffer(buf), ec);
            if (ec) return received;  // closed, or reset with our bytes unread
            received.append(buf, n);
        }
    }

private:
    asio::io_context io_;
    asio::ip::tcp::socket socket_;
};

class RegisterTcpLink : public ::testing::Test {
protected:
    void start(std::chrono::milliseconds idleLimit = kDefaultIdleLimit) {
        server.setIdleLimit(idleLimit);
        ASSERT_FALSE(server.start("127.0.0.1", 0));
    }
    void TearDown() override { server.stop(); }

    SimRegister reg;
    LinkFaults faults;
    TcpServer server{reg, faults};
};

TEST_F(RegisterTcpLink, CommandThatNeverEndsIsCutOffAtTheSizeLimit) {
    start();
    RawClient client(server.port());
    const std::string piece(64 * 1024, 'x');
    bool open = client.write("<SET CASHIER='");
    for (std::size_t sent = 0; open && sent <= kMaxCommandBytes; sent += piece.size()) open = client.write(piece);
    const auto answer = client.readUntilClosed(20s);
    ASSERT_TRUE(answer) << "the connection is still open past " << kMaxCommandBytes << " bytes";
    EXPECT_EQ(*answer, "") << "no answer to a command that is no command";

    // The register still serves others.
    RawClient next(server.port());
    ASSERT_TRUE(next.write("<GET DEV='?'/>"));
    const auto model = next.readUntilClosed(20s);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->rfind("<ANS", 0), 0u) << *model;
}

// Idle time counts from the last byte received, not from the connection.
TEST_F(RegisterTcpLink, SilentClientsAreDisconnectedSlowOnesAreServed) {
    start(1000ms);
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::chrono::milliseconds pause;
        bool answered;
    };
    const Case cases[] = {
        {"nothing sent", {}, 0ms, false},
        {"half a command", {"<GET DEV="}, 0ms, false},
        {"silenced command", {"<GET VER='?'/>"}, 0ms, false},
        {"slow but steady", {"<G", "ET", " D", "EV", "='", "?'", "/", ">"}, 200ms, true},
    };
    faults.silenceCommands("<GET VER");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(server.port());
        for (const std::string& piece : c.pieces) {
            std::this_thread::sleep_for(c.pause);
            ASSERT_TRUE(client.write(piece));
        }
        const auto answer = client.readUntilClosed(20s);
        ASSERT_TRUE(answer) << "an idle connection is still open";
        EXPECT_EQ(!answer->empty(), c.answered) << *answer;
    }
}

// A lost answer is a command carried out whose answer never leaves: the
// connection closes with nothing sent, and the register holds the change.
TEST_F(RegisterTcpLink, LostAnswersAreCarriedOutButNeverSent) {
    start();
    faults.loseAnswers("<SET CASHIER");
    RawClient lost(server.port());
    ASSERT_TRUE(lost.write("<SET CASHIER='Ivanov' INN=''/>"));
    const auto nothing = lost.readUntilClosed(20s);
    ASSERT_TRUE(nothing) << "the connection is still open";
    EXPECT_EQ(*nothing, "");

    RawClient asked(server.port());
    ASSERT_TRUE(asked.write("<GET CASHIER='?'/>"));
    const auto cashier = asked.readUntilClosed(20s);
    ASSERT_TRUE(cashier);
    EXPECT_NE(cashier->find("Ivanov"), std::string::npos) << *cashier;
}

// The threads of this process, as the kernel counts them.
int threadCount() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    }
    return -1;
}

// Answers held back by a delay wait on timers: however many wait, no thread
// is taken for them, and stopping the register does not wait them out.
TEST(RegisterTcpLinkLoop, DelayedAnswersHoldNoThreadAndStopDoesNotWaitForThem) {
    SimRegister reg;
    testsupport::RecordingHandler recorder([&](const std::string& c) { return reg.handle(c); });
    LinkFaults faults;
    faults.setDelay(std::chrono::hours(1));
    TcpServer server(recorder, faults);
    ASSERT_FALSE(server.start("127.0.0.1", 0));

    const int threadsBefore = threadCount();
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 200; ++i) {
        clients.push_back(std::make_unique<RawClient>(server.port()));
        ASSERT_TRUE(clients.back()->write("<GET DEV='?'/>"));
    }
    // The register handles a command as it arrives; only the answer waits.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (recorder.commands().size() < clients.size() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(recorder.commands().size(), clients.size());
    EXPECT_EQ(threadCount(), threadsBefore);

    server.stop();
    for (auto& client : clients) {
        const auto answer = client->readUntilClosed(20s);
        ASSERT_TRUE(answer) << "a connection outlived stop()";
        EXPECT_EQ(*answer, "");
    }
}

}  // namespace
}  // namespace ts::sim::test
