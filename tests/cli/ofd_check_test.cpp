// tallyscope-cli ofd check and ofd send against a simulated register and OFD
// on loopback: the table, json, exit codes, and a send that says only its result.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <memory>

#include <nlohmann/json.hpp>
#include <string>

#include "child_process.h"
#include "cli_runner.h"
#include "sim/link_faults.h"
#include "sim/ofd_server.h"
#include "sim/register.h"
#include "sim/tcp_server.h"
#include "testsupport/raw_tcp_peer.h"

namespace ts::clitest {
namespace {

using nlohmann::json;

class OfdCheckCli : public ::testing::Test {
public:
    void SetUp() override {
        // The OFD simulator starts first because the register options need its port. start() must
        // return a falsy value, or the test stops before anything else is built.
        ASSERT_FALSE(ofd_.start());
        sim::RegisterOptions options;
        options.ofdPort = ofd_.port();
        reg_ = std::make_unique<sim::SimRegister>(options);
        // The TCP server takes the register and faults_ by reference, so reg_ and faults_ must
        // outlive server_. TearDown stops server_ before the fixture's members are destroyed.
        server_ = std::make_unique<sim::TcpServer>(*reg_, faults_);
        // Port 0 lets the system pick a free port, and target_ is built from the port that was
        // actually bound.
        ASSERT_FALSE(server_->start("127.0.0.1", 0));
        target_ = "127.0.0.1:" + std::to_string(server_->port());
        // Every test starts from a fiscalized register. The OFD connection settings are left as
        // the register options set them until a test calls builtInClient or setOfd.
        ASSERT_FALSE(reg_->fiscalize());
    }
    // Shuts down in the reverse order of SetUp: the register's TCP server goes first, then the OFD
    // it talks to.
    void TearDown() override {
        server_->stop();
        ofd_.stop();
    }
    // The register sends by itself: the healthy road.
    void builtInClient() { setOfd("0", ofd_.port()); }
    // Sends SET OFD straight to the register's handler, without going through TCP. Any answer that
    // contains ERROR fails the test and prints that answer.
    void setOfd(const std::string& client, int port) {
        const std::string answer = reg_->handle("<SET OFD='127.0.0.1' PORT='" + std::to_string(port) + "' CLIENT='" +
                                                client + "' TimerFN='60' TimerOFD='10'/>");
        ASSERT_EQ(answer.find("ERROR"), std::string::npos) << answer;
    }
    CliRun check(std::vector<std::string> more = {}) {
        std::vector<std::string> args{"-t", target_, "ofd", "check"};
        args.insert(args.end(), more.begin(), more.end());
        return runCli(args);
    }

    sim::SimOfdServer ofd_;
    sim::LinkFaults faults_;
    std::unique_ptr<sim::SimRegister> reg_;
    std::unique_ptr<sim::TcpServer> server_;
    std::string target_;
};

TEST_F(OfdCheckCli, AHealthyRoadIsATableOfSevenStepsAndExitsZero) {
    builtInClient();
    const CliRun run = check();
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // rfind at position 0 is a prefix test: the output must begin with the verdict line, then a
    // blank line, then the table header.
    EXPECT_EQ(run.out.rfind("Вывод: документы уходят\n\nУРОВЕНЬ  ШАГ", 0), 0u) << run.out;
    for (const char* step : {"ККТ и ФН", "Неотправленные документы", "Настройки ОФД в ККТ", "Сеть ККТ (LAN)",
                             "ОФД с этого компьютера", "Сервер маркировки (ОИСМ)", "Часы ККТ"}) {
        // Each step must appear at the start of a line with level "норма", padded to the level
        // column. A step at any other level fails the check.
        EXPECT_NE(run.out.find("\nнорма    " + std::string(step)), std::string::npos) << step << "\n" << run.out;
    }
    EXPECT_TRUE(run.err.empty()) << run.err;
}

TEST_F(OfdCheckCli, ExitCodeFollowsTheWorstLevel) {
    struct Case {
        const char* name;
        std::function<void(OfdCheckCli&)> arrange;
        int exit;
        const char* brokenStep;  // json; empty: none
    };
    // In this order: each case changes the register further.
    const Case cases[] = {
        {"external mode, nobody relays", [](OfdCheckCli&) {}, 4, "ofd-settings"},
        {"clock off: a warning", [](OfdCheckCli& t) { t.builtInClient(); t.reg_->skewClock(900); }, 3, ""},
        {"OFD down", [](OfdCheckCli& t) { t.setOfd("0", testsupport::closedLoopbackPort()); }, 4, "ofd"},
    };
    // All cases run in order on one fixture, so each case starts from the register state the
    // previous case left behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case arranges nothing, so the register keeps the OFD settings from SetUp. That
        // case expects exit 4 with "ofd-settings" as the broken step.
        c.arrange(*this);
        const CliRun run = check({"--format", "json"});
        EXPECT_EQ(run.exitCode, c.exit) << run.out << run.err;
        // With no callback and exceptions off, bad JSON parses to a discarded value instead of
        // throwing, and the is_object assertion then prints the raw output.
        const json parsed = json::parse(run.out, nullptr, false);
        ASSERT_TRUE(parsed.is_object()) << run.out;
        ASSERT_EQ(parsed["steps"].size(), 7u);
        // An empty brokenStep means no step is broken. In the clock case this gives exit 3 while
        // the verdict still says the documents go out.
        if (*c.brokenStep == '\0') {
            EXPECT_TRUE(parsed["broken_step"].is_null()) << run.out;
            EXPECT_EQ(parsed["verdict"], "документы уходят");
        } else {
            EXPECT_EQ(parsed["broken_step"], c.brokenStep) << run.out;
            EXPECT_EQ(parsed["worst"], "fault");
        }
        // waits_for_relay must be true for the ofd-settings case only, and false in both other
        // cases.
        EXPECT_EQ(parsed["waits_for_relay"], std::string(c.brokenStep) == "ofd-settings");
        for (const auto& step : parsed["steps"]) {
            for (const char* key : {"step", "what", "level", "figure", "text"}) EXPECT_TRUE(step[key].is_string()) << key;
        }
        // Resets the clock skew after each case, so the OFD-down case that follows is judged
        // without the earlier clock warning.
        reg_->skewClock(0);
    }
}

TEST_F(OfdCheckCli, ARegisterThatDoesNotAnswerIsAFault) {
    const std::string nobody = "127.0.0.1:" + std::to_string(testsupport::closedLoopbackPort());
    // A 500 ms timeout keeps the wait short when nothing answers on the closed port.
    const CliRun run = runCli({"-t", nobody, "--timeout", "500", "ofd", "check", "--format", "json"});
    EXPECT_EQ(run.exitCode, 4) << run.out << run.err;
    const json parsed = json::parse(run.out, nullptr, false);
    ASSERT_TRUE(parsed.is_object()) << run.out;
    EXPECT_EQ(parsed["broken_step"], "register");
    // When the register does not answer, only the register step is reported, not all seven.
    EXPECT_EQ(parsed["steps"].size(), 1u);
    EXPECT_EQ(parsed["verdict"].get<std::string>().rfind("ККТ не отвечает: ", 0), 0u) << run.out;
}

TEST_F(OfdCheckCli, WrongArgumentsAreUsageErrors) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--format", "csv"}, {"--format"}, {"--deep"}}) {
        const CliRun run = check(args);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_EQ(run.err.rfind("ошибка: ", 0), 0u) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

// Without -v the send says its result and nothing else; -v adds the OFD
// client's progress on standard error.
TEST_F(OfdCheckCli, OfdSendIsQuietUnlessAsked) {
    const CliRun quiet = runCli({"-t", target_, "ofd", "send"});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.out.rfind("Документ успешно отправлен в ОФД.\nФН: ", 0), 0u) << quiet.out;
    EXPECT_TRUE(quiet.err.empty()) << quiet.err;

    // Adds one unsent document on the register before the verbose send.
    reg_->addUnsentDocuments(1);
    const CliRun verbose = runCli({"-v", "-t", target_, "ofd", "send"});
    EXPECT_EQ(verbose.exitCode, 0) << verbose.err;
    EXPECT_NE(verbose.err.find("[OFD] "), std::string::npos) << verbose.err;
    EXPECT_NE(verbose.err.find("[OFDClient] "), std::string::npos) << verbose.err;
    // The client's progress lines go only to standard error, never to standard output.
    EXPECT_EQ(verbose.out.find("[OFD"), std::string::npos) << verbose.out;
}

// Each road state of the simulator program is named by the check at its step.
TEST(OfdCheckSim, TheSimulatorsRoadStatesAreNamedWhereTheyBreak) {
    const struct Case {
        const char* option;  // empty: the healthy road
        const char* brokenStep;
        const char* fragment;
    } cases[] = {
        {"", "", "документы уходят"},
        {"--ofd-down", "ofd", "не принимает соединения"},
        {"--ofd-error", "ofd", "отвечает на пинг ошибкой"},
        {"--lan-gateway-outside", "lan", "вне сети ККТ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // Runs the simulator as a separate process. It listens and reaches its OFD on
        // system-chosen ports, starts registered with the built-in client, and the case's option
        // picks the broken road.
        std::vector<std::string> args{TALLYSCOPE_SIM_PATH, "--listen", "127.0.0.1:0", "--ofd", "127.0.0.1:0",
                                      "--registered", "--builtin-client"};
        if (*c.option != '\0') args.push_back(c.option);
        ChildProcess sim(args);
        // Waits for the simulator's line that names its TCP address. Capture group 1 holds
        // host:port for the -t argument.
        const std::smatch listening = sim.waitForLine(std::regex(R"(TCP (127\.0\.0\.1:\d+))"));
        ASSERT_FALSE(listening.empty()) << "the simulator did not start";
        const CliRun run = runCli({"-t", listening[1].str(), "ofd", "check", "--format", "json"});
        const json parsed = json::parse(run.out, nullptr, false);
        ASSERT_TRUE(parsed.is_object()) << run.out << run.err;
        if (*c.brokenStep == '\0') {
            EXPECT_EQ(run.exitCode, 0) << run.out;
            EXPECT_TRUE(parsed["broken_step"].is_null()) << run.out;
        } else {
            EXPECT_EQ(run.exitCode, 4) << run.out;
            EXPECT_EQ(parsed["broken_step"], c.brokenStep) << run.out;
        }
        // Every case checks its fragment, including the healthy one, whose verdict must contain
        // "документы уходят".
        EXPECT_NE(parsed["verdict"].get<std::string>().find(c.fragment), std::string::npos) << run.out;
    }
}

}  // namespace
}  // namespace ts::clitest
