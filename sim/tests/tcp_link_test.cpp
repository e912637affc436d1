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
#include "testsupport/eventually.h"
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

// A client that keeps the connection alive with a byte now and then still
// has only the command time limit to get its command across.
TEST_F(RegisterTcpLink, TricklingCommandMeetsTheCommandTimeLimit) {
    server.setCommandTimeLimit(500ms);
    start(60s);
    RawClient client(server.port());
    bool closed = false;
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    for (bool open = client.write("<GET DEV="); open && !closed && std::chrono::steady_clock::now() < giveUp;) {
        // The client's pace: one byte each time the server has not closed within 50 ms.
        const auto answer = client.readUntilClosed(50ms);
        if (answer) {
            closed = true;
            EXPECT_EQ(*answer, "") << "no answer to a command that never arrived";
        } else {
            open = client.write(" ");
        }
    }
    EXPECT_TRUE(closed || !client.write(" ")) << "the trickling connection is still open";
}

// The bytes of unfinished commands are bounded across all connections of a
// loop: the one that would pass the bound is closed, the others are served,
// and what a connection held is given back when it ends.
TEST(RegisterTcpLinkBudget, UnfinishedCommandsShareOneBound) {
    SimRegister reg;
    LinkFaults faults;
    auto loop = std::make_shared<ServerLoop>();
    CommandBudget& budget = loop->commandBudget();
    budget.setLimit(100 * 1024);
    TcpServer server(reg, faults, loop);
    ASSERT_FALSE(server.start("127.0.0.1", 0));
    const std::string part = "<SET CASHIER='" + std::string(60 * 1024, 'x');

    RawClient first(server.port());
    ASSERT_TRUE(first.write(part));
    ASSERT_TRUE(testsupport::eventually([&] { return budget.used() >= part.size(); }));
    RawClient second(server.port());
    (void)second.write(part);  // may already meet a closed connection
    const auto refused = second.readUntilClosed(20s);
    ASSERT_TRUE(refused) << "a connection past the bound is still open";
    EXPECT_EQ(*refused, "");

    ASSERT_TRUE(first.write("'/>"));
    const auto answer = first.readUntilClosed(20s);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->empty()) << "the connection within the bound was not answered";
    EXPECT_TRUE(testsupport::eventually([&] { return budget.used() == 0; })) << budget.used() << " bytes still held";
    server.stop();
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
