/*
 * Checks the query side of the driver: which command each getter sends, and how the attributes,
 * child elements and text of each answer become the returned record. Answers are scripted per
 * command on the device. In these tests a malformed value fails the query, except for the model
 * and version inside the fiscal summary. GetFiscalInfo is tested as a sequence of four queries, in
 * which each step's failure is wrapped in its own prefix and stops the sequence there.
 */
#include <functional>

#include "driver/tests/commands_fixture.h"

namespace ts::driver {
namespace {

using GetTest = CommandsTest;

// Only the outgoing command is compared here, so each call discards its result. GetPowerStatus and
// GetPowerFlag are expected to send the same POWER query.
TEST_F(GetTest, EachQuerySendsItsCommand) {
    struct Case {
        const char* command;
        std::function<void(OrvekDriver&)> call;
    };
    const Case cases[] = {
        {"<GET DEV='?'/>", [](OrvekDriver& d) { (void)d.GetModel(); }},
        {"<GET VER='?'/>", [](OrvekDriver& d) { (void)d.GetVersion(); }},
        {"<GET DATE='?' TIME='?'/>", [](OrvekDriver& d) { (void)d.GetDateTime(); }},
        {"<GET CASHIER='?'/>", [](OrvekDriver& d) { (void)d.GetCashier(); }},
        {"<GET PRINTER='?'/>", [](OrvekDriver& d) { (void)d.GetPrinterSettings(); }},
        {"<GET CD='?'/>", [](OrvekDriver& d) { (void)d.GetMoneyDrawerSettings(); }},
        {"<GET COM='?'/>", [](OrvekDriver& d) { (void)d.GetComSettings(); }},
        {"<GET HEADER='3'/>", [](OrvekDriver& d) { (void)d.GetHeader(3); }},
        {"<GET LAN='?'/>", [](OrvekDriver& d) { (void)d.GetLanSettings(); }},
        {"<GET OFD='?'/>", [](OrvekDriver& d) { (void)d.GetOfdSettings(); }},
        {"<GET OISM='?'/>", [](OrvekDriver& d) { (void)d.GetOismSettings(); }},
        {"<GET OKP='?'/>", [](OrvekDriver& d) { (void)d.GetOkpSettings(); }},
        {"<GET TAX='?'/>", [](OrvekDriver& d) { (void)d.GetTaxRates(); }},
        {"<GET REG='?'/>", [](OrvekDriver& d) { (void)d.GetRegistrationData(); }},
        {"<GET INFO='0'/>", [](OrvekDriver& d) { (void)d.GetShiftStatus(); }},
        {"<GET INFO='1'/>", [](OrvekDriver& d) { (void)d.GetShiftTotals(); }},
        {"<GET INFO='F'/>", [](OrvekDriver& d) { (void)d.GetFnStatus(); }},
        {"<GET INFO='O'/>", [](OrvekDriver& d) { (void)d.GetOfdExchangeStatus(); }},
        {"<GET INFO='M'/>", [](OrvekDriver& d) { (void)d.GetMarkingStatus(); }},
        {"<GET POWER='?'/>", [](OrvekDriver& d) { (void)d.GetPowerStatus(); }},
        {"<GET POWER='?'/>", [](OrvekDriver& d) { (void)d.GetPowerFlag(); }},
        {"<GET TIMEZONE='?'/>", [](OrvekDriver& d) { (void)d.GetTimezone(); }},
        {"<OPTION/>", [](OrvekDriver& d) { (void)d.GetOptions(); }},
        {"<GET DOC='0'/>", [](OrvekDriver& d) { (void)d.GetCurrentDocumentType(); }},
    };
    for (const Case& c : cases) {
        // Clearing before every call leaves exactly one recorded command per case.
        device_.clear();
        c.call(driver_);
        EXPECT_EQ(sent(), std::vector<std::string>{c.command}) << c.command;
    }
}

// Plain attributes go into the top-level fields, and the OFD child element fills the nested Ofd
// record. State stays text, while the counters are parsed as numbers.
TEST_F(GetTest, ShiftStatusReadsAttributesAndTheOfdChild) {
    device_.setAnswer("<GET INFO='0'/>",
                      "<ANS SHIFT='12' STATE='1' COUNT='4' FD='230' KeyValid='55' DATE='2024-03-14' TIME='20:10:00'>"
                      "<OFD COUNT='3' FIRST='105' DATE='2024-03-15' TIME='09:05'/></ANS>");
    auto status = driver_.GetShiftStatus();
    ASSERT_TRUE(status.ok()) << status.error().message();
    EXPECT_EQ(status.value().ShiftNum, 12);
    EXPECT_EQ(status.value().State, "1");
    EXPECT_EQ(status.value().Count, 4);
    EXPECT_EQ(status.value().FdNum, 230);
    EXPECT_EQ(status.value().KeyValid, 55);
    // The shift's own opening time, not its first unsent document's.
    EXPECT_EQ(status.value().Date, "2024-03-14");
    EXPECT_EQ(status.value().Time, "20:10:00");
    EXPECT_EQ(status.value().Ofd.Count, 3);
    EXPECT_EQ(status.value().Ofd.First, 105);
    EXPECT_EQ(status.value().Ofd.Date, "2024-03-15");
    EXPECT_EQ(status.value().Ofd.Time, "09:05");
}

// Each settings record is compared as a whole, so its field order decides which attribute lands
// where. For example, DrawerSettings takes CD, RISE and FALL as 1, 100 and 200.
TEST_F(GetTest, SettingsRecordsComeFromTheirAttributes) {
    device_.setAnswer("<GET CD='?'/>", "<ANS CD='1' RISE='100' FALL='200'/>");
    device_.setAnswer("<GET LAN='?'/>",
                      "<ANS LAN='10.0.0.2' PORT='8200' MASK='255.0.0.0' DNS='8.8.8.8' GW='10.0.0.1'/>");
    device_.setAnswer("<GET OFD='?'/>",
                      "<ANS OFD='ofd.example' PORT='7777' CLIENT='1' TimerFN='30' TimerOFD='60'/>");
    device_.setAnswer("<GET PRINTER='?'/>",
                      "<ANS PRINTER='RP' BAUDRATE='9600' PAPER='80' FONT='1' WIDTH='48' LENGTH='0'/>");
    // Only b0 and b9 are given, so the expected options keep 1 in the first of the ten values, 7
    // in the last and 0 in between.
    device_.setAnswer("<OPTION/>", "<ANS b0='1' b9='7' B1='5'/>");
    device_.setAnswer("<GET OISM='?'/>", "<ANS OISM='oism.example' PORT='9000'/>");

    EXPECT_EQ(driver_.GetMoneyDrawerSettings().value(), (DrawerSettings{1, 100, 200}));
    EXPECT_EQ(driver_.GetLanSettings().value(),
              (LanSettings{"10.0.0.2", 8200, "255.0.0.0", "8.8.8.8", "10.0.0.1"}));
    EXPECT_EQ(driver_.GetOfdSettings().value(), (OfdSettings{"ofd.example", 7777, "1", 30, 60}));
    EXPECT_EQ(driver_.GetPrinterSettings().value(), (PrinterSettings{"RP", 9600, 80, 1, 48, 0}));
    // Option names are lower-case b; the upper-case B1 is someone else's.
    EXPECT_EQ(driver_.GetOptions().value(), (DeviceOptions{1, 0, 0, 0, 0, 0, 0, 0, 0, 7}));
    EXPECT_EQ(driver_.GetOismSettings().value().Addr, "oism.example");
    EXPECT_EQ(driver_.GetOismSettings().value().Port, 9000);
}

// VER fills Version, SERIAL fills Serial and MAC fills Mac, each taken as text without
// reformatting, so the leading zeros of the serial stay.
TEST_F(GetTest, VersionGivesFirmwareThenSerial) {
    device_.setAnswer("<GET VER='?'/>", "<ANS VER='3.1.7' SERIAL='0012345' MAC='AA:BB'/>");
    auto v = driver_.GetVersion();
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v.value().Version, "3.1.7");
    EXPECT_EQ(v.value().Serial, "0012345");
    EXPECT_EQ(v.value().Mac, "AA:BB");
}

// The flag is true only for the value 1. Both 2 and 0 give false, and an answer without the POWER
// attribute still succeeds with false.
TEST_F(GetTest, PowerFlagIsTrueOnlyForOne) {
    const std::pair<const char*, bool> cases[] = {
        {"<ANS POWER='1'/>", true}, {"<ANS POWER='2'/>", false},
        {"<ANS POWER='0'/>", false}, {"<ANS/>", false}};
    // The same command's answer is replaced on each pass, so one scripted device serves all four
    // cases.
    for (const auto& [answer, expected] : cases) {
        device_.setAnswer("<GET POWER='?'/>", answer);
        auto flag = driver_.GetPowerFlag();
        ASSERT_TRUE(flag.ok()) << answer;
        EXPECT_EQ(flag.value(), expected) << answer;
    }
}

// The power poll must leave no line mentioning POWER in the captured log.
TEST_F(GetTest, PowerPollStaysOutOfTheTrafficLog) {
    device_.setAnswer("<GET POWER='?'/>", "<ANS POWER='1'/>");
    ASSERT_TRUE(driver_.GetPowerStatus().ok());
    ASSERT_TRUE(driver_.GetModel().ok());
    for (const std::string& line : logLines()) EXPECT_EQ(line.find("POWER"), std::string::npos) << line;
    // This check proves logging is active, so the loop above cannot pass just because the log is
    // empty.
    EXPECT_FALSE(logLines().empty());  // the model query itself is logged
}

// The result always has ten lines. A missing line gives empty text with format 000000. A non-empty
// FORM wins over F, so L1 yields 010000, while an empty FORM falls back to F, so L0 yields 100000.
TEST_F(GetTest, HeaderAlwaysGivesTenLinesWithAFormat) {
    device_.setAnswer("<GET HEADER='1'/>",
                      "<ANS><L0 FORM='' F='100000'>Магазин</L0>"
                      "<L1 FORM='010000' F='100000'>ИНН &amp; КПП</L1><L2>   </L2><L3>Касса</L3></ANS>");
    auto lines = driver_.GetHeader(1);
    ASSERT_TRUE(lines.ok()) << lines.error().message();
    ASSERT_EQ(lines.value().size(), 10u);
    EXPECT_EQ(lines.value()[0], (ClicheLineData{"Магазин", "100000"}));
    // The &amp; entity in the element text is decoded, so the stored text holds a plain ampersand.
    EXPECT_EQ(lines.value()[1], (ClicheLineData{"ИНН & КПП", "010000"}));
    EXPECT_EQ(lines.value()[2], (ClicheLineData{"   ", "000000"}));  // spaces alone are a text too
    EXPECT_EQ(lines.value()[3], (ClicheLineData{"Касса", "000000"}));
    for (size_t i = 4; i < 10; ++i) EXPECT_EQ(lines.value()[i], (ClicheLineData{"", "000000"}));
}

// The leading number is read after optional whitespace and an optional sign, and trailing text is
// ignored: ' -5' gives -5 and '+7h' gives 7. A value that does not start with a number, such as
// 'x1', fails.
TEST_F(GetTest, TimezoneReadsTheLeadingNumber) {
    struct Case {
        const char* answer;
        bool ok;
        int64_t zone;
    };
    const Case cases[] = {
        {"<ANS TIMEZONE='3'/>", true, 3},   {"<ANS TIMEZONE=' -5'/>", true, -5},
        {"<ANS TIMEZONE='+7h'/>", true, 7}, {"<ANS TIMEZONE='x1'/>", false, 0},
    };
    for (const Case& c : cases) {
        device_.setAnswer("<GET TIMEZONE='?'/>", c.answer);
        auto zone = driver_.GetTimezone();
        ASSERT_EQ(zone.ok(), c.ok) << c.answer;
        if (c.ok) {
            EXPECT_EQ(zone.value(), c.zone) << c.answer;
        }
    }
    // An empty or absent TIMEZONE attribute fails with its own message rather than with a parse
    // error.
    for (const char* missing : {"<ANS TIMEZONE=''/>", "<ANS/>"}) {
        device_.setAnswer("<GET TIMEZONE='?'/>", missing);
        auto zone = driver_.GetTimezone();
        ASSERT_FALSE(zone.ok()) << missing;
        EXPECT_EQ(zone.error().message(), "часовая зона не возвращена");
    }
}

// DATE must be year-month-day and TIME needs hours, minutes and seconds, though the hour may have
// a single digit, as in 9:05:00.
TEST_F(GetTest, DateTimeJoinsDateAndTime) {
    device_.setAnswer("<GET DATE='?' TIME='?'/>", "<ANS DATE='2024-03-15' TIME='9:05:00'/>");
    auto value = driver_.GetDateTime();
    ASSERT_TRUE(value.ok()) << value.error().message();
    EXPECT_EQ(value.value(), (DateTime{2024, 3, 15, 9, 5, 0}));

    // The rejected cases are a day-first date, 30 February, a time without seconds and an answer
    // with neither attribute.
    for (const char* bad : {"<ANS DATE='15.03.2024' TIME='09:05:00'/>",
                            "<ANS DATE='2024-02-30' TIME='09:05:00'/>",
                            "<ANS DATE='2024-03-15' TIME='09:05'/>", "<ANS/>"}) {
        device_.setAnswer("<GET DATE='?' TIME='?'/>", bad);
        EXPECT_FALSE(driver_.GetDateTime().ok()) << bad;
    }
}

// Without an ADDR attribute, the OKP value fills both address fields. When ADDR is present, Addr
// takes ADDR instead.
TEST_F(GetTest, OkpAddressFallsBackToOkp) {
    device_.setAnswer("<GET OKP='?'/>", "<ANS OKP='10.0.0.5' PORT='80'/>");
    auto s = driver_.GetOkpSettings();
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.value(), (ServerSettings{"10.0.0.5", "10.0.0.5", 80}));

    device_.setAnswer("<GET OKP='?'/>", "<ANS ADDR='okp.example' OKP='10.0.0.5' PORT='80'/>");
    EXPECT_EQ(driver_.GetOkpSettings().value().Addr, "okp.example");
}

// Attributes and child elements are read from the same answer. T1036 appears in both forms and
// fills AutoNumAttr and AutoNumTag separately. MODE 4294967295 is the largest unsigned 32-bit
// value, and it must fit ModeMask.
TEST_F(GetTest, RegistrationDataReadsAttributesAndElements) {
    device_.setAnswer("<GET REG='?'/>",
                      "<ANS T1037='0000000001012345' T1018='7700000000' T1209='4' DATE='2024-01-10' "
                      "TIME='10:00' FD='1' T1077='123456' BASE='0' T1062='1' MODE='4294967295' "
                      "ExtMODE='12' MARK='1' T1017='7704358518' T1036='77'>"
                      "<T1048>ООО &quot;Ромашка&quot;</T1048><T1009>Москва</T1009>"
                      "<T1046>ОФД</T1046><T1060>nalog.gov.ru</T1060><T1036>A-77</T1036></ANS>");
    auto reg = driver_.GetRegistrationData();
    ASSERT_TRUE(reg.ok()) << reg.error().message();
    EXPECT_EQ(reg.value().RNM, "0000000001012345");
    EXPECT_EQ(reg.value().ModeMask, 4294967295u);
    EXPECT_EQ(reg.value().ExtModeMask, 12u);
    EXPECT_EQ(reg.value().MarkAttr, "1");
    EXPECT_EQ(reg.value().OfdInn, "7704358518");
    EXPECT_EQ(reg.value().AutoNumAttr, "77");
    EXPECT_EQ(reg.value().AutoNumTag, "A-77");
    // The &quot; entities in the element text are decoded to quote marks.
    EXPECT_EQ(reg.value().OrgName, "ООО \"Ромашка\"");
    EXPECT_EQ(reg.value().Site, "nalog.gov.ru");
    // No FN serial appears in the answer, so the field stays empty instead of failing the query.
    EXPECT_EQ(reg.value().FnSerial, "");
}

// A counter with trailing letters, '12a', fails the whole status rather than being partly read. A
// device refusal comes back as the code followed by the device's text.
TEST_F(GetTest, BadValuesAndDeviceErrorsFailTheQueryUnchanged) {
    device_.setAnswer("<GET INFO='F'/>", "<ANS FN='123' LAST='12a'/>");
    EXPECT_FALSE(driver_.GetFnStatus().ok());

    device_.setAnswer("<GET DEV='?'/>", "<ERROR No='99'/>");
    auto model = driver_.GetModel();
    ASSERT_FALSE(model.ok());
    EXPECT_EQ(model.error().message(),
              "Ошибка ККТ #99: Неверный формат команды или неизвестная команда");
}

// The four answers of a healthy device for the fiscal summary.
void scriptFiscalInfo(testsupport::ScriptedTcpDevice& device) {
    // The four answers are keyed by the four commands GetFiscalInfo sends, so tests can override
    // any one of them afterwards with setAnswer.
    device.setAnswer("<GET DEV='?'/>", "<ANS DEV='Orvek-01Ф'/>");
    device.setAnswer("<GET VER='?'/>", "<ANS VER='2.4' SERIAL='00107'/>");
    device.setAnswer("<GET REG='?'/>",
                     "<ANS T1037='RNM1' T1018='INN1' T1209='4' DATE='2024-01-10' FD='7' T1207='1' "
                     "MARK='0'><T1048>Org</T1048><T1009>Addr</T1009><T1046>Ofd</T1046></ANS>");
    device.setAnswer("<GET INFO='F'/>",
                     "<ANS FN='9960440300' VALID='2025-05-01' FFD='ФН-1.2' EDITION='2'/>");
}

// The summary is built from four queries sent in a fixed order. Each field comes from a specific
// answer: SoftwareDate from VER, FfdVersion from T1209, AttributeExcise from T1207 = 1 and
// AttributeMarked from MARK = 0.
TEST_F(GetTest, FiscalInfoAssemblesFourAnswers) {
    scriptFiscalInfo(device_);
    auto info = driver_.GetFiscalInfo();
    ASSERT_TRUE(info.ok()) << info.error().message();
    const FiscalInfo& f = info.value();
    EXPECT_EQ(sent(), (std::vector<std::string>{"<GET DEV='?'/>", "<GET VER='?'/>",
                                                 "<GET REG='?'/>", "<GET INFO='F'/>"}));
    EXPECT_EQ(f.ModelName, "Orvek-01Ф");
    EXPECT_EQ(f.SerialNumber, "00107");
    EXPECT_EQ(f.SoftwareDate, "2.4");
    EXPECT_EQ(f.RNM, "RNM1");
    EXPECT_EQ(f.Inn, "INN1");
    EXPECT_EQ(f.FfdVersion, "4");
    EXPECT_EQ(f.RegistrationDate, "2024-01-10");
    EXPECT_EQ(f.FdNumber, "7");
    EXPECT_EQ(f.OrganizationName, "Org");
    EXPECT_EQ(f.Address, "Addr");
    EXPECT_EQ(f.OfdName, "Ofd");
    EXPECT_TRUE(f.AttributeExcise);
    EXPECT_FALSE(f.AttributeMarked);
    EXPECT_EQ(f.FnSerial, "9960440300");
    EXPECT_EQ(f.FnEndDate, "2025-05-01");
    EXPECT_EQ(f.FnExecution, "ФН-1.2");
    EXPECT_EQ(f.FnEdition, "2");
}

// Answers with an unclosed element spoil only the model and version, which come back empty. The
// summary still succeeds on the registration and FN data.
TEST_F(GetTest, FiscalInfoToleratesUnreadableModelAndVersion) {
    scriptFiscalInfo(device_);
    device_.setAnswer("<GET DEV='?'/>", "<ANS DEV='x'><B></ANS>");
    device_.setAnswer("<GET VER='?'/>", "<ANS VER='1'><B></ANS>");
    auto info = driver_.GetFiscalInfo();
    ASSERT_TRUE(info.ok()) << info.error().message();
    EXPECT_EQ(info.value().ModelName, "");
    EXPECT_EQ(info.value().SerialNumber, "");
    EXPECT_EQ(info.value().RNM, "RNM1");
}

// Each step is refused in turn, or given an unreadable value. The error must start with that
// step's prefix, and sent() shows that no later query was issued.
TEST_F(GetTest, FiscalInfoWrapsEachStepAndStops) {
    const std::string refused = "<ERROR No='99'/>";
    const std::string refusedText = "Ошибка ККТ #99: Неверный формат команды или неизвестная команда";
    struct Case {
        const char* command;
        std::string answer;
        std::string prefix;
        size_t commandsSent;
    };
    const Case cases[] = {
        {"<GET DEV='?'/>", refused, "ошибка получения модели: ", 1},
        {"<GET VER='?'/>", refused, "ошибка получения версии: ", 2},
        {"<GET REG='?'/>", refused, "ошибка получения рег. данных: ", 3},
        {"<GET REG='?'/>", "<ANS MODE='x'/>", "ошибка разбора рег. данных: ", 3},
        {"<GET INFO='F'/>", refused, "ошибка получения статуса ФН: ", 4},
        {"<GET INFO='F'/>", "<ANS LAST='1x'/>", "ошибка разбора статуса ФН: ", 4},
    };
    // Re-scripting after each clear restores the healthy answers, so only the command of the
    // current case misbehaves.
    for (const Case& c : cases) {
        device_.clear();
        scriptFiscalInfo(device_);
        device_.setAnswer(c.command, c.answer);
        auto info = driver_.GetFiscalInfo();
        ASSERT_FALSE(info.ok()) << c.prefix;
        EXPECT_EQ(info.error().message().rfind(c.prefix, 0), 0u) << info.error().message();
        // For a refusal the whole message is known, so it is compared exactly. For parse errors
        // only the prefix is checked.
        if (c.answer == refused) {
            EXPECT_EQ(info.error().message(), c.prefix + refusedText);
        }
        EXPECT_EQ(sent().size(), c.commandsSent) << c.prefix;
    }
}

}  // namespace
}  // namespace ts::driver
