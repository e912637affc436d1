// tallyscope-cli end to end: the built program against the simulated register
// on a loopback port.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "driver/text_encoding.h"
#include "ofdclient/client.h"
#include "sim/link_faults.h"
#include "sim/ofd_server.h"
#include "sim/register.h"
#include "sim/tcp_server.h"

namespace ts::clitest {
namespace {

using nlohmann::json;

const char* kRequest = R"({
  "rnm": "0000000001047981", "inn": "1234567890", "ffd_ver": "4", "tax_systems": "1",
  "service": true, "marking": true, "org_name": "ООО Ромашка", "address": "г. Москва",
  "place": "Магазин", "ofd_name": "ОФД-Я", "ofd_inn": "7704358518",
  "fns_site": "www.nalog.gov.ru", "sender_email": "kkt@example.ru"
})";

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(server.start("127.0.0.1", 0));
        target = "127.0.0.1:" + std::to_string(server.port());
        requestFile = files.write("request.json", kRequest);
    }
    void TearDown() override { server.stop(); }

    CliRun cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"-t", target, "--timeout", "10000"});
        return runCli(args);
    }
    // Runs a command that must succeed and returns its standard output.
    std::string ok(const std::vector<std::string>& args) {
        const CliRun run = cli(args);
        EXPECT_EQ(run.exitCode, 0) << args[0] << ": " << run.err;
        return run.out;
    }
    json okJson(const std::vector<std::string>& args) {
        const std::string out = ok(args);
        return json::parse(out, nullptr, false);
    }

    sim::SimRegister reg;
    sim::LinkFaults faults;
    sim::TcpServer server{reg, faults};
    std::string target;
    TempDir files;
    std::string requestFile;
};

TEST_F(Cli, RegisterAndReadTheRegistrationBack) {
    const json registered = okJson({"register", requestFile});
    ASSERT_TRUE(registered.is_object());
    EXPECT_FALSE(registered.value("FdNumber", "").empty());
    EXPECT_FALSE(registered.value("FpNumber", "").empty());

    const json regJson = okJson({"get", "reg"});
    ASSERT_TRUE(regJson.is_object());
    EXPECT_EQ(regJson.value("RNM", ""), "0000000001047981");
    EXPECT_EQ(regJson.value("Inn", ""), "1234567890");
    EXPECT_EQ(regJson.value("OrgName", ""), "ООО Ромашка");
    EXPECT_EQ(regJson.value("OfdInn", ""), "7704358518");
    EXPECT_EQ(regJson.value("ServiceAttr", ""), "1");
    EXPECT_EQ(regJson.value("MarkAttr", ""), "1");

    const json reregistered = okJson({"reregister", requestFile, "1,4"});
    ASSERT_TRUE(reregistered.is_object());
    EXPECT_NE(reregistered.value("FdNumber", ""), registered.value("FdNumber", ""));

    const std::string info = ok({"info"});
    EXPECT_NE(info.find(" : 0000000001047981\r\n"), std::string::npos) << info;
    EXPECT_NE(info.find(" : ООО Ромашка\r\n"), std::string::npos) << info;
}

TEST_F(Cli, OpenAndCloseAShift) {
    ok({"do", "open-shift", "Иванов"});
    EXPECT_EQ(okJson({"get", "shift"}).value("State", ""), "1");
    EXPECT_EQ(okJson({"get", "cashier"}).value("Name", ""), "Иванов");
    EXPECT_NE(ok({"info"}).find(" (Открыта)\r\n"), std::string::npos);

    ok({"do", "close-shift", "Admin"});
    EXPECT_NE(okJson({"get", "shift"}).value("State", ""), "1");
    EXPECT_NE(ok({"info"}).find(" (Закрыта)\r\n"), std::string::npos);
}

TEST_F(Cli, InfoIsTheAlignedSummary) {
    const std::string info = ok({"info"});
    size_t lines = 0;
    for (size_t at = 0; (at = info.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    EXPECT_EQ(lines, 13u) << info;
    // "Модель ККТ" is 10 characters in a 35-character key column.
    EXPECT_EQ(info.rfind("Модель ККТ" + std::string(25, ' ') + " : " + sim::Identity{}.model + "\r\n", 0), 0u)
        << info;
}

TEST_F(Cli, UnsentMessageGoesToTheOfdAndItsReceiptIsLoaded) {
    ok({"register", requestFile});
    const json before = okJson({"get", "ofd-status"});
    ASSERT_GE(before.value("Count", 0), 1) << before.dump();

    const std::string hex = ok({"get", "ofd-message"});
    auto message = driver::fromHex(hex.substr(0, hex.find_last_not_of('\n') + 1));
    ASSERT_TRUE(message.ok()) << hex;

    sim::SimOfdServer ofdServer;
    ASSERT_FALSE(ofdServer.start());
    ofd::Config config;
    config.Timeout = std::chrono::seconds(10);
    auto answer = ofd::New(config)->SendRaw(ofd::Context(), ofdServer.address(), message.value());
    ASSERT_TRUE(answer.ok()) << answer.error().message();

    // A receipt that belongs to no message is refused by the storage.
    const CliRun refused = cli({"set", "ofd-receipt", "0AFF10"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_FALSE(refused.err.empty());
    EXPECT_EQ(okJson({"get", "ofd-status"}).value("Count", 0), before.value("Count", 0));

    ok({"set", "ofd-receipt", driver::toHexUpper(answer.value().RawMessage)});
    EXPECT_EQ(okJson({"get", "ofd-status"}).value("Count", 0), before.value("Count", 0) - 1);
}

TEST_F(Cli, SettingsRecordChangesOnlyTheKeysGiven) {
    const json before = okJson({"get", "lan"});
    ASSERT_TRUE(before.is_object());
    ok({"set", "lan", R"({"Port": 8300})"});
    json expected = before;
    expected["Port"] = 8300;
    EXPECT_EQ(okJson({"get", "lan"}), expected);

    const json lines = json::parse(R"([{"Text":"Магазин","Format":"100000"},{"Text":"ИТОГО","Format":""}])");
    ok({"set", "header", "1", lines.dump()});
    const json header = okJson({"get", "header", "1"});
    ASSERT_EQ(header.size(), 10u);
    EXPECT_EQ(header[0], lines[0]);
    EXPECT_EQ(header[1].value("Text", ""), "ИТОГО");
    EXPECT_EQ(header[1].value("Format", ""), "000000");
}

TEST_F(Cli, DeviceFailuresExitOneWithTheErrorOnStandardError) {
    faults.failNext(1, {"3", "", "", ""});
    const CliRun refused = cli({"get", "model"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.empty());
    EXPECT_FALSE(refused.err.empty());

    faults.failNext(1, {"3", "", "", ""});
    const CliRun info = cli({"info"});
    EXPECT_EQ(info.exitCode, 1);
    EXPECT_EQ(info.err.rfind("ОШИБКА ПОЛУЧЕНИЯ ДАННЫХ:\r\nошибка получения модели: ", 0), 0u) << info.err;

    server.stop();
    const CliRun unreachable = cli({"get", "model"});
    EXPECT_EQ(unreachable.exitCode, 1);
    EXPECT_FALSE(unreachable.err.empty());
}

TEST_F(Cli, ArgumentErrorsExitTwoAndSendNothing) {
    const std::string badRequest = files.write("bad.json", R"({"OrgName": "x"})");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"nosuch"}, "неизвестная команда nosuch"},
        {{"get"}, "get ожидает один из элементов: model, "},
        {{"get", "nosuch"}, "неизвестный элемент nosuch"},
        {{"get", "header"}, "неверное число аргументов: get header N"},
        {{"get", "model", "1"}, "неверное число аргументов: get model"},
        {{"get", "doc", "12x"}, "N: ожидается целое число, получено \"12x\""},
        {{"set", "printer", "{bad"}, "printer: неверный JSON"},
        {{"set", "printer", R"({"BaudRate": "fast"})"}, "printer: field \"BaudRate\""},
        {{"set", "lan", R"({"addr": "10.0.0.2"})"}, "lan: неизвестное поле \"addr\""},
        {{"set", "ofd", "[1]"}, "ofd: ожидается объект JSON"},
        {{"set", "datetime", "2024-13-01T00:00:00"}, "дата и время: ожидается"},
        {{"set", "option", "10", "1"}, "N: ожидается число от 0 до 9"},
        {{"set", "com", "9600x"}, "СКОРОСТЬ: ожидается целое число"},
        {{"set", "header", "1", "{}"}, "строки: ожидается список JSON"},
        {{"set", "header-line", "1", "10", "x"}, "СТРОКА: ожидается число от 0 до 9"},
        {{"set", "ofd-receipt", "ABC"}, "квитанция HEX"},
        {{"do", "feed", "five"}, "N: ожидается целое число"},
        {{"do", "launch"}, "неизвестный элемент launch"},
        {{"register", files.path() + "/missing.json"}, "не удалось открыть файл"},
        {{"register", badRequest}, "неизвестное поле \"OrgName\""},
        {{"reregister", requestFile, "1,x"}, "КОДЫ: ожидается"},
        {{"reregister", requestFile, ""}, "КОДЫ: ожидается список чисел"},
        {{"close-fn", "now"}, "close-fn не принимает аргументов"},
        {{"rnm", "1", "2"}, "rnm ожидает три аргумента"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST(CliWithoutDevice, RnmIsComputedLocally) {
    const CliRun run = runCli({"rnm", "1", "1234567890", "12345"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "0000000001047981\n");
}

}  // namespace
}  // namespace ts::clitest
