/*
 * Tests registration, reregistration and fiscal-archive closing on OrvekDriver through the
 * CommandsTest fixture. Each test loads answers into the fake device, calls one driver method,
 * then checks the parsed result and the exact commands the device received through sent(). Errors
 * are checked by message and by commandMayHaveRun. Closing must send the close command and then
 * <PRINT/>, in that order.
 */
#include "driver/tests/commands_fixture.h"

namespace ts::driver {
namespace {

using RegTest = CommandsTest;

// Minimal request shared by several tests; unset text fields still go out as empty elements and
// unset flags are left out, as the expected strings below show.
RegistrationRequest romashka() {
    RegistrationRequest r;
    r.TaxSystems = "1";
    r.Service = true;
    r.Marking = true;
    r.FfdVer = "4";
    r.OrgName = "ООО Ромашка";
    return r;
}

TEST_F(RegTest, RegistrationCommandByteForByte) {
    // The answer's FD attribute becomes FdNumber and T1077 becomes FpNumber, both kept as text.
    device_.pushAnswer("<ANS FD='1' T1077='3926456523'/>");
    auto resp = driver_.Register(romashka());
    ASSERT_TRUE(resp.ok()) << resp.error().message();
    EXPECT_EQ(resp.value().FdNumber, "1");
    EXPECT_EQ(resp.value().FpNumber, "3926456523");
    // What the command line shows before it asks for --yes is what goes out.
    EXPECT_EQ(sent(), std::vector<std::string>{registrationCommand(romashka())});
    // The literal pins the layout: BASE='0' for a first registration, only true flags as
    // attributes, and every text element in a fixed order even when empty.
    EXPECT_EQ(sent(), std::vector<std::string>{
                          "<REG BASE='0' T1062='1' T1109='1' MARK='1' T1209='4'><T1048>ООО "
                          "Ромашка</T1048><T1009></T1009><T1187></T1187><T1046></T1046><T1017>"
                          "</T1017><T1018></T1018><T1037></T1037><T1060></T1060><T1117></T1117>"
                          "</REG>"});
}

TEST_F(RegTest, ReregistrationJoinsReasonsAndLeavesOutInnAndRnm) {
    RegistrationRequest r = romashka();
    r.Inn = "7700000000";
    r.RNM = "0000000001012345";
    // These fields are set to show that the reasons argument alone decides BASE.
    r.Base = "ignored";
    r.IsReregistration = false;
    ASSERT_TRUE(driver_.Reregister(r, {1, 4}).ok());
    EXPECT_EQ(sent(), std::vector<std::string>{reregistrationCommand(r, {1, 4}).value()});
    // Unlike the registration command, the T1018 and T1037 elements that carry Inn and RNM are
    // gone, and reasons {1, 4} are joined as BASE='1,4'.
    EXPECT_EQ(sent(), std::vector<std::string>{
                          "<REG BASE='1,4' T1062='1' T1109='1' MARK='1' T1209='4'><T1048>ООО "
                          "Ромашка</T1048><T1009></T1009><T1187></T1187><T1046></T1046><T1017>"
                          "</T1017><T1060></T1060><T1117></T1117></REG>"});
}

TEST_F(RegTest, ReregistrationWithoutReasonsSendsNothing) {
    // An empty reasons list is refused before any command goes out.
    auto resp = driver_.Reregister(romashka(), {});
    ASSERT_FALSE(resp.ok());
    EXPECT_EQ(resp.error().message(), "не указаны причины перерегистрации");
    EXPECT_TRUE(sent().empty());
}

// Every flag and text field is set so the expected string fixes each attribute's position and
// shows escaping in both attribute values and element text.
TEST_F(RegTest, EveryFlagInItsPlaceAndAllTextsEscaped) {
    RegistrationRequest r;
    r.Base = "ignored";
    r.TaxSystems = "1'";
    r.TaxSystemBase = "2";
    r.InternetCalc = r.Service = r.BSO = r.Lottery = r.Gambling = r.Excise = r.Marking =
        r.PawnShop = r.Insurance = r.Catering = r.Wholesale = r.Vending = r.AutomatMode =
            r.AutonomousMode = r.Encryption = r.PrinterAutomat = true;
    r.FfdVer = "4";
    r.AutomatNumber = "77";
    r.OrgName = "Рога & Копыта";
    r.Address = "<ул>";
    r.Place = "P";
    r.OfdName = "O";
    r.OfdInn = "1";
    r.Inn = "I";
    r.RNM = "R";
    r.FnsSite = "S";
    r.SenderEmail = "E";
    ASSERT_TRUE(driver_.Register(r).ok());
    // AutomatNumber appears twice, as the T1036 attribute and as a trailing T1036 element, and
    // Base 'ignored' still yields BASE='0'.
    EXPECT_EQ(sent(), std::vector<std::string>{
                          "<REG BASE='0' T1062='1&#39;' T1062_Base='2' T1108='1' T1109='1' "
                          "T1110='1' T1126='1' T1193='1' T1207='1' MARK='1' PAWN='1' INS='1' "
                          "DINE='1' OPT='1' VEND='1' T1001='1' T1002='1' T1056='1' T1221='1' "
                          "T1209='4' T1036='77'><T1048>Рога &amp; Копыта</T1048><T1009>&lt;ул&gt;"
                          "</T1009><T1187>P</T1187><T1046>O</T1046><T1017>1</T1017><T1018>I</T1018>"
                          "<T1037>R</T1037><T1060>S</T1060><T1117>E</T1117><T1036>77</T1036></REG>"});
}

TEST_F(RegTest, UnreadableRegistrationAnswerIsWrapped) {
    device_.pushAnswer("<ANS FD='1'><X></ANS>");
    auto resp = driver_.Register(romashka());
    ASSERT_FALSE(resp.ok());
    // The markup does not parse although the device answered; rfind at position 0 tests for a
    // prefix, since the parser's own text follows it.
    EXPECT_EQ(resp.error().message().rfind("ошибка парсинга ответа регистрации: ", 0), 0u)
        << resp.error().message();
    // The register answered: the document may exist, and the caller asks the FN.
    EXPECT_TRUE(commandMayHaveRun(resp.error()));

    // A device ERROR answer becomes its numbered message and, unlike a parse failure, is not
    // counted as possibly run.
    device_.pushAnswer("<ERROR No='106'/>");
    resp = driver_.Reregister(romashka(), {2});
    ASSERT_FALSE(resp.ok());
    EXPECT_EQ(resp.error().message(), "Ошибка ККТ #106: ошибка задания причины перерегистрации");
    EXPECT_FALSE(commandMayHaveRun(resp.error()));
}

TEST_F(RegTest, ClosingTheArchiveThenPrintsTheReport) {
    // setAnswer ties this answer to the exact command text; FD is parsed to a number while FP
    // stays text.
    device_.setAnswer("<MAKE FISCAL='CLOSE'></MAKE>", "<ANS FD='1234' FP='987654321'/>");
    auto closed = driver_.CloseFiscalArchive();
    ASSERT_TRUE(closed.ok()) << closed.error().message();
    EXPECT_EQ(closed.value().FD, 1234);
    EXPECT_EQ(closed.value().FP, "987654321");
    EXPECT_EQ(closed.value().PrintFailure, "");
    EXPECT_EQ(sent(), (std::vector<std::string>{"<MAKE FISCAL='CLOSE'></MAKE>", "<PRINT/>"}));
}

TEST_F(RegTest, ClosingFailuresAtEachStep) {
    struct Case {
        const char* closeAnswer;
        const char* printAnswer;
        std::string message;
        size_t commandsSent;
    };
    // Both cases fail at the close step, so only one command goes out and the print answer is
    // never used; FD='x' is not a number, so that message is matched by prefix.
    const Case cases[] = {
        {"<ERROR No='15'/>", "<OK/>",
         "Ошибка ККТ #15: ошибка ФН при выдаче команды 'Начать закрытие фискального режима ФН'", 1},
        {"<ANS FD='x'/>", "<OK/>", "ошибка парсинга ответа закрытия ФН: ", 1},
    };
    for (const Case& c : cases) {
        device_.clear();
        device_.setAnswer(kCloseArchiveCommand, c.closeAnswer);
        device_.setAnswer("<PRINT/>", c.printAnswer);
        auto closed = driver_.CloseFiscalArchive();
        ASSERT_FALSE(closed.ok()) << c.message;
        EXPECT_EQ(closed.error().message().rfind(c.message, 0), 0u) << closed.error().message();
        EXPECT_EQ(sent().size(), c.commandsSent);
    }
}

// The archive is closed once the register answered: a report that does not
// print is told beside the closing document, which is never lost.
TEST_F(RegTest, ClosedArchiveWhoseReportDidNotPrint) {
    device_.setAnswer(kCloseArchiveCommand, "<ANS FD='5' FP='1'/>");
    device_.setAnswer("<PRINT/>", "<ERROR No='500'/>");
    auto closed = driver_.CloseFiscalArchive();
    ASSERT_TRUE(closed.ok()) << closed.error().message();
    EXPECT_EQ(closed.value().FD, 5);
    EXPECT_EQ(closed.value().FP, "1");
    // The print error is wrapped with its context while FD and FP from the close answer are kept.
    EXPECT_EQ(closed.value().PrintFailure, "ошибка печати отчета о закрытии ФН: Ошибка ККТ #500: нет бумаги в принтере");
    EXPECT_EQ(sent().size(), 2u);
}

}  // namespace
}  // namespace ts::driver
