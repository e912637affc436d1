/*
 * Tests the setting commands of OrvekDriver. A table pairs each setter call with the single exact
 * command it must send. Further tests check header line limits, option-number validation and
 * device errors passed through. Each case clears the fake device first so sent() holds only that
 * call's command. A falsy Error means success.
 */
#include <functional>

#include "driver/tests/commands_fixture.h"

namespace ts::driver {
namespace {

using SetTest = CommandsTest;

// std::function lets lambdas calling different setters share one table.
struct SetCase {
    const char* command;
    std::function<Error(OrvekDriver&)> call;
};

TEST_F(SetTest, EachSettingSendsItsCommand) {
    // Cases show that an empty FORM becomes '000000', the OISM struct's middle field is not sent,
    // and OKP sends its first field when non-empty, else the address.
    const SetCase cases[] = {
        {"<SET TIMEZONE='-3'/>", [](OrvekDriver& d) { return d.SetTimezone(-3); }},
        {"<SET DATE='2024-03-15' TIME='09:05:00' />",
         [](OrvekDriver& d) { return d.SetDateTime({2024, 3, 15, 9, 5, 0}); }},
        {"<SET CASHIER='Иванов' INN=''/>", [](OrvekDriver& d) { return d.SetCashier("Иванов", ""); }},
        {"<SET CASHIER='O&#39;Brien &amp; Co' INN='7700'/>",
         [](OrvekDriver& d) { return d.SetCashier("O'Brien & Co", "7700"); }},
        {"<SET COM='115200'/>", [](OrvekDriver& d) { return d.SetComSettings(115200); }},
        // Width and length never go to the device.
        {"<SET PRINTER='RP&lt;1&gt;' BAUDRATE='9600' PAPER='80' FONT='2'/>",
         [](OrvekDriver& d) { return d.SetPrinterSettings({"RP<1>", 9600, 80, 2, 48, 300}); }},
        {"<SET CD='1' RISE='100' FALL='200'/>",
         [](OrvekDriver& d) { return d.SetMoneyDrawerSettings({1, 100, 200}); }},
        {"<SET HEADER='1'><L2 FORM='000000'>ИТОГО</L2></SET>",
         [](OrvekDriver& d) { return d.SetHeaderLine(1, 2, "ИТОГО", ""); }},
        {"<SET HEADER='0'><L9 FORM='1&#39;'>a&amp;b</L9></SET>",
         [](OrvekDriver& d) { return d.SetHeaderLine(0, 9, "a&b", "1'"); }},
        {"<SET LAN='10.0.0.2' MASK='255.255.255.0' PORT='8200' DNS='8.8.8.8' GW='10.0.0.1'/>",
         [](OrvekDriver& d) {
             // The struct order is address, port, mask, DNS, gateway, while the command puts MASK
             // before PORT.
             return d.SetLanSettings({"10.0.0.2", 8200, "255.255.255.0", "8.8.8.8", "10.0.0.1"});
         }},
        {"<SET OFD='ofd.example' PORT='7777' CLIENT='1' TimerFN='30' TimerOFD='60'/>",
         [](OrvekDriver& d) { return d.SetOfdSettings({"ofd.example", 7777, "1", 30, 60}); }},
        {"<SET OISM='oism.example' PORT='9000'/>",
         [](OrvekDriver& d) { return d.SetOismSettings({"oism.example", "ignored", 9000}); }},
        {"<SET OKP='10.0.0.5' PORT='80'/>",
         [](OrvekDriver& d) { return d.SetOkpSettings({"", "10.0.0.5", 80}); }},
        {"<SET OKP='okp.example' PORT='80'/>",
         [](OrvekDriver& d) { return d.SetOkpSettings({"okp.example", "10.0.0.5", 80}); }},
        {"<OPTION b9='1'/>", [](OrvekDriver& d) { return d.SetOption(9, 1); }},
        {"<OPTION b0='-2'/>", [](OrvekDriver& d) { return d.SetOption(0, -2); }},
        {"<SET POWER='1'/>", [](OrvekDriver& d) { return d.SetPowerFlag(1); }},
        {"<SET FACTORY=''/>", [](OrvekDriver& d) { return d.TechReset(); }},
    };
    for (const SetCase& c : cases) {
        device_.clear();
        Error err = c.call(driver_);
        // Printing the command with the message shows which case failed.
        EXPECT_FALSE(err) << c.command << ": " << err.message();
        EXPECT_EQ(sent(), std::vector<std::string>{c.command});
    }
}

TEST_F(SetTest, HeaderWritesAtMostTenLines) {
    std::vector<ClicheLineData> lines;
    for (int i = 0; i < 12; ++i) lines.push_back({"line" + std::to_string(i), i == 0 ? "" : "100000"});
    ASSERT_FALSE(driver_.SetHeader(2, lines));
    std::string expected = "<SET HEADER='2'><L0 FORM='000000'>line0</L0>";
    for (int i = 1; i < 10; ++i) {
        expected += "<L" + std::to_string(i) + " FORM='100000'>line" + std::to_string(i) + "</L" +
                    std::to_string(i) + ">";
    }
    expected += "</SET>";
    EXPECT_EQ(sent(), std::vector<std::string>{expected});

    device_.clear();
    // An empty list still sends an empty HEADER element.
    ASSERT_FALSE(driver_.SetHeader(1, {}));
    EXPECT_EQ(sent(), std::vector<std::string>{"<SET HEADER='1'></SET>"});
}

TEST_F(SetTest, OptionOutOfRangeSendsNothing) {
    // Options 0 and 9 were accepted above; 10, -1 and 100 are refused with the number in the
    // message.
    for (int64_t option : {10, -1, 100}) {
        Error err = driver_.SetOption(option, 1);
        ASSERT_TRUE(err);
        EXPECT_EQ(err.message(), "неверный номер опции: " + std::to_string(option));
    }
    // Checked after the loop, so it covers every refused call.
    EXPECT_TRUE(sent().empty());
}

TEST_F(SetTest, DeviceRefusalComesBackUnchanged) {
    device_.setAnswer("<SET COM='1'/>", "<ERROR No='208'/>");
    Error err = driver_.SetComSettings(1);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.message(), "Ошибка ККТ #208: некорректные данные");
}

}  // namespace
}  // namespace ts::driver
