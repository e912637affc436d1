// Identity and settings of the simulated register, through the real driver.
#include "register_fixture.h"

namespace ts::sim::test {
namespace {

using namespace ts::driver;

using RegisterSettings = RegisterOverTcp;

// A fresh register reports the default Identity values, an FN serial of 16 characters, FN phase
// "1" and no fiscal documents yet.
TEST_F(RegisterSettings, IdentityAndFnAreThoseOfARealRegister) {
    auto info = dev->GetFiscalInfo();
    ASSERT_TRUE(info.ok()) << info.error().message();
    EXPECT_EQ(info.value().ModelName, Identity{}.model);
    EXPECT_EQ(info.value().SerialNumber, Identity{}.serial);
    EXPECT_EQ(info.value().FnSerial.size(), 16u);
    EXPECT_FALSE(info.value().FnEndDate.empty());

    auto version = dev->GetVersion();
    ASSERT_TRUE(version.ok());
    EXPECT_EQ(version.value().Version, Identity{}.firmware);
    EXPECT_EQ(version.value().Mac.rfind("00-22-00", 0), 0u);

    auto fn = dev->GetFnStatus();
    ASSERT_TRUE(fn.ok());
    EXPECT_EQ(fn.value().Phase, "1");
    EXPECT_EQ(fn.value().LastFD, 0);
    auto rates = dev->GetTaxRates();
    ASSERT_TRUE(rates.ok());
    EXPECT_EQ(rates.value().T6, "без НДС");
}

// set must return an Error that is false on success, and get a Result whose value compares with
// ==. An ASSERT inside this helper returns only from the helper, so a failed round trip still lets
// the test go on to the next one.
template <class T, class Set, class Get>
void expectRoundTrip(const T& value, Set set, Get get) {
    TS_ASSERT_OK(set(value));
    auto got = get();
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(got.value(), value);
}

TEST_F(RegisterSettings, EverySettingReadsBackAsWritten) {
    // Each round trip writes through the driver's setter and reads back through its getter over
    // TCP.
    expectRoundTrip(OfdSettings{"ofd.example.ru", 21101, "0", 30, 5}, [&](auto v) { return dev->SetOfdSettings(v); },
                    [&] { return dev->GetOfdSettings(); });
    expectRoundTrip(LanSettings{"10.0.0.7", 8201, "255.255.0.0", "8.8.8.8", "10.0.0.1"},
                    [&](auto v) { return dev->SetLanSettings(v); }, [&] { return dev->GetLanSettings(); });
    // WIDTH and LENGTH are never written: they keep what the register has.
    PrinterSettings printer = dev->GetPrinterSettings().value();
    // Only these four fields change. The rest come from the read above, which lets the whole
    // struct compare equal.
    printer.Model = "2";
    printer.BaudRate = 9600;
    printer.Paper = 57;
    printer.Font = 1;
    expectRoundTrip(printer, [&](auto v) { return dev->SetPrinterSettings(v); },
                    [&] { return dev->GetPrinterSettings(); });
    expectRoundTrip(DrawerSettings{1, 120, 240}, [&](auto v) { return dev->SetMoneyDrawerSettings(v); },
                    [&] { return dev->GetMoneyDrawerSettings(); });
    // OISM is written as ServerSettings with an empty second field but read back as OismSettings,
    // so the comparison covers only the address and the port.
    expectRoundTrip(OismSettings{"oism.example.ru", 7001},
                    [&](auto v) { return dev->SetOismSettings(ServerSettings{v.Addr, "", v.Port}); },
                    [&] { return dev->GetOismSettings(); });
    expectRoundTrip(ServerSettings{"okp.example.ru", "okp.example.ru", 7002},
                    [&](auto v) { return dev->SetOkpSettings(v); }, [&] { return dev->GetOkpSettings(); });
    expectRoundTrip(DeviceOptions{1, 0, 2, 0, 0, 0, 0, 0, 0, 7},
                    [&](auto v) {
                        // Options are written one index at a time, b0 to b9 as indices 0 to 9. The
                        // first refused write is returned and the rest are skipped.
                        const int64_t values[] = {v.b0, v.b1, v.b2, v.b3, v.b4, v.b5, v.b6, v.b7, v.b8, v.b9};
                        for (int i = 0; i < 10; ++i) {
                            if (Error e = dev->SetOption(i, values[i])) return e;
                        }
                        return Error();
                    },
                    [&] { return dev->GetOptions(); });
    expectRoundTrip(int64_t{7}, [&](auto v) { return dev->SetTimezone(v); }, [&] { return dev->GetTimezone(); });
    expectRoundTrip(int32_t{57600}, [&](auto v) { return dev->SetComSettings(v); },
                    [&] { return dev->GetComSettings(); });
    // The quote, the ampersand and the angle brackets must survive being carried in an XML
    // attribute in both directions.
    TS_ASSERT_OK(dev->SetCashier("O'Brien & <Co>", "123456789012"));
    auto cashier = dev->GetCashier();
    ASSERT_TRUE(cashier.ok());
    EXPECT_EQ(cashier.value().Name, "O'Brien & <Co>");
    EXPECT_EQ(cashier.value().Inn, "123456789012");
}

TEST_F(RegisterSettings, HeaderLinesKeepTextAndFormat) {
    std::vector<ClicheLineData> lines = {{"Магазин \"Ромашка\"", "011001"}, {"ИНН & КПП", ""}, {"   ", "000000"}};
    TS_ASSERT_OK(dev->SetHeader(2, lines));
    TS_ASSERT_OK(dev->SetHeaderLine(2, 9, "Спасибо за покупку!", "000002"));
    auto header = dev->GetHeader(2);
    ASSERT_TRUE(header.ok()) << header.error().message();
    // Header 2 reads back as 10 lines: the lines that were set, with empty ones between them.
    ASSERT_EQ(header.value().size(), 10u);
    EXPECT_EQ(header.value()[0], lines[0]);
    // An empty format is stored as "000000", the same format that unset lines read back with.
    EXPECT_EQ(header.value()[1], (ClicheLineData{"ИНН & КПП", "000000"}));
    EXPECT_EQ(header.value()[2], lines[2]);  // a line of spaces survives both ways
    EXPECT_EQ(header.value()[5], (ClicheLineData{"", "000000"}));
    EXPECT_EQ(header.value()[9], (ClicheLineData{"Спасибо за покупку!", "000002"}));
    EXPECT_EQ(dev->GetHeader(1).value()[0].Text, "");  // other headers untouched
}

TEST_F(RegisterSettings, ClockFollowsTheSetTime) {
    TS_ASSERT_OK(dev->SetDateTime(DateTime{2030, 1, 2, 3, 4, 5}));
    auto now = dev->GetDateTime();
    ASSERT_TRUE(now.ok()) << now.error().message();
    EXPECT_EQ(now.value().Year, 2030);
    EXPECT_EQ(now.value().Month, 1);
    EXPECT_EQ(now.value().Day, 2);
    EXPECT_EQ(now.value().Hour, 3);
    EXPECT_EQ(now.value().Minute, 4);
    // The clock keeps running after the set, so the seconds may have moved past 5 by the time of
    // the read.
    EXPECT_GE(now.value().Second, 5);
}

TEST_F(RegisterSettings, InvalidValuesAreRefusedAndChangeNothing) {
    const OfdSettings before = dev->GetOfdSettings().value();
    struct Case {
        const char* what;
        std::function<Error()> call;
        int code;
    } cases[] = {
        {"time zone out of range", [&] { return dev->SetTimezone(12); }, 200},
        {"port out of range", [&] { return dev->SetOfdSettings({"x", 70000, "1", 1, 1}); }, 200},
        {"30 February", [&] { return dev->SetDateTime({2024, 2, 30, 10, 0, 0}); }, 204},
        {"header 5", [&] { return dev->SetHeaderLine(5, 0, "x", ""); }, 200},
        {"unknown attribute", [&] { return Error(errorOf("<SET OFD='a' HOST='b'/>")); }, 96},
        {"unknown command", [&] { return Error(errorOf("<LAUNCH ROCKET='1'/>")); }, 99},
        {"tax rates are read only", [&] { return Error(errorOf("<SET TAX='1' T1='30%'/>")); }, 99},
    };
    // Each case must be refused with a message starting with its device error: 200 for values out
    // of range, 204 for an impossible date, 96 for an unknown attribute, and 99 for an unknown
    // command or a write to the read-only tax rates.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Error err = c.call();
        EXPECT_EQ(err.message().rfind(deviceError(c.code), 0), 0u) << err.message();
    }
    // None of the refused writes took effect: the OFD settings are as read before, and the time
    // zone keeps 3 because 12 was refused.
    EXPECT_EQ(dev->GetOfdSettings().value(), before);
    EXPECT_EQ(dev->GetTimezone().value(), 3);
    // A command that is not well-formed never completes on TCP; the register
    // itself refuses it.
    EXPECT_EQ(reg.handle("<GET DEV='?'"), "<ERROR No='99'/>");
}

TEST_F(RegisterSettings, TechnologicalResetRestoresFactorySettings) {
    // The factory values are read first so that the reset can be compared against them.
    const LanSettings lan = dev->GetLanSettings().value();
    const OfdSettings ofd = dev->GetOfdSettings().value();
    TS_ASSERT_OK(dev->SetLanSettings({"10.1.1.1", 1, "255.0.0.0", "1.1.1.1", "10.1.1.254"}));
    TS_ASSERT_OK(dev->SetOfdSettings({"elsewhere", 1, "0", 1, 1}));
    TS_ASSERT_OK(dev->SetHeaderLine(1, 0, "Шапка", "000010"));
    TS_ASSERT_OK(dev->SetPowerFlag(1));

    // The reset puts back the LAN, OFD and header settings but leaves the power flag set.
    TS_ASSERT_OK(dev->TechReset());
    EXPECT_EQ(dev->GetLanSettings().value(), lan);
    EXPECT_EQ(dev->GetOfdSettings().value(), ofd);
    EXPECT_EQ(dev->GetHeader(1).value()[0].Text, "");
    EXPECT_TRUE(dev->GetPowerFlag().value());  // not a setting
}

}  // namespace
}  // namespace ts::sim::test
