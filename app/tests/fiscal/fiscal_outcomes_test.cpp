// The outcome rules of every fiscal operation, through the real driver and
// the simulated register: a document once made is shown with its number and
// sign whatever fails after it, and a lost answer never leads to a second
// document.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/fiscal/fiscal_once.h"
#include "app/tests/fiscal/fiscal_cases.h"
#include "app/fiscal/fiscal_operations.h"
#include "driver/device_link.h"
#include "driver/orvek_driver.h"
#include "testsupport/loopback_register.h"
#include "testsupport/sample_registration.h"
#include "testsupport/serial_device.h"

namespace ts::app {
namespace {

using testsupport::LoopbackRegister;

using namespace testcases;

class FiscalOutcomes : public testsupport::LoopbackRegisterTest {
public:
    // Short: a document not made is said only after the link's answer time-out.
    FiscalOutcomes() : LoopbackRegisterTest({}, 1500) {}

protected:
    // Counts the commands in the loopback's log that begin with `prefix`, since `rfind(prefix, 0)
    // == 0` is a starts-with test. With "<REG " a logged "<REG ...>" counts, but "<GET REG..."
    // does not.
    size_t sentCount(const std::string& prefix) const {
        size_t n = 0;
        for (const std::string& c : loopback.commands()) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    // Counts the register's archive documents of one type. Tests take this count before and after
    // a run, so the difference is how many documents that run added.
    size_t documentsOfType(int type) const {
        size_t n = 0;
        for (const sim::ArchiveDocument& doc : reg.state().archive) n += doc.type == type ? 1 : 0;
        return n;
    }

    // A reference into the base fixture's loopback. The base class is built before this member, so
    // the loopback already exists when the reference is bound.
    sim::SimRegister& reg = loopback.reg;
};

// Which step fails after the document → what the outcome holds: always the
// document with the FN's number and sign, the failed step as a warning.
TEST_F(FiscalOutcomes, LaterStepsThatFailAreWarningsBesideTheDocument) {
    const std::string paperOut = "Ошибка ККТ #500: нет бумаги в принтере";
    const std::string refused = "Ошибка ККТ #9: неизвестная ошибка";
    // One row per pair of operation and refused later step. The register refuses that step only
    // after the document exists, so every row must still end as made.
    struct Case {
        size_t operation;     // in operations()
        const char* failing;  // the command the register refuses after the document
        int code;
        std::string warning;
        // Expected value of the outcome's report flag. It is false where the refused step is the
        // read of the registration data, and for operation 5 in both of its rows.
        bool report;
    } cases[] = {
        {0, "<PRINT", 500, "отчёт не напечатан: " + paperOut, true},
        {0, "<GET DOC='0'", 9, "тип последнего документа ФН прочитать не удалось: " + refused, true},
        {0, "<GET REG", 9, "данные отчёта прочитать не удалось: " + refused, false},
        {1, "<PRINT", 500, "отчёт не напечатан: " + paperOut, true},
        {1, "<GET REG", 9, "данные отчёта прочитать не удалось: " + refused, false},
        {3, "<PRINT", 500, "ошибка печати отчета о закрытии ФН: " + paperOut, true},
        {3, "<GET DOC='0'", 9, "тип последнего документа ФН прочитать не удалось: " + refused, true},
        {3, "<GET REG", 9, "данные отчёта прочитать не удалось: " + refused, false},
        {5, "<PRINT", 500, "отчёт не напечатан: " + paperOut, false},
        {5, "<GET INFO='0'", 9, "номер смены прочитать не удалось: " + refused, false},
    };
    // All cases share one fixture register, so its archive grows from case to case. Each check
    // therefore looks at the newest archive entry, not at a fixed number.
    for (const Case& c : cases) {
        const Operation& op = operations()[c.operation];
        SCOPED_TRACE(std::string(op.name) + ", " + c.failing + " refused");
        // Clears any fault left over from the previous case before `prepare` runs, so preparation
        // commands are never refused.
        reg.clearFaults();
        op.prepare(*dev, reg);
        // The fault is armed only after `prepare`, so it hits a command of the operation itself.
        reg.failCommands(c.failing, c.code);
        const Seen done = op.run(*dev);
        // Cleared before the checks and before the next case, so a refusal cannot leak into
        // either.
        reg.clearFaults();

        // gtest evaluates the streamed message only when the expectation fails, and that happens
        // only when `failure` is set. So the dereference happens only then.
        EXPECT_FALSE(done.failure) << done.failure->Err.message();
        // An ASSERT inside the loop returns from the whole test, so the remaining cases are
        // skipped after it fails.
        ASSERT_TRUE(done.made);
        // The newest archive entry is the document this case's run made. It is copied so later
        // register calls cannot change it.
        const sim::ArchiveDocument doc = reg.state().archive.back();
        EXPECT_EQ(doc.type, op.info().documentType);
        EXPECT_EQ(done.fd, std::to_string(doc.number));
        EXPECT_EQ(done.fp, doc.fiscalSign);
        // Exactly one warning is expected: the refused step, and nothing else.
        EXPECT_EQ(done.warnings, std::vector<std::string>{c.warning});
        EXPECT_EQ(done.report, c.report);
        // The newlines on both sides keep "ФД: 12" from matching inside a longer number such as
        // "ФД: 123".
        EXPECT_NE(done.text.find("\nФД: " + std::to_string(doc.number) + "\n"), std::string::npos) << done.text;
        EXPECT_NE(done.text.find("\nПредупреждение: " + c.warning), std::string::npos) << done.text;
    }
}

// `outcomeText` is the headline, the ФД and ФП lines, then one line per warning. `documentText` is
// the same without warnings, and it is empty when the operation failed.
TEST_F(FiscalOutcomes, TheEngineerReadsOneTextInTheWindowAndOnTheCommandLine) {
    RegistrationOutcome registration;
    registration.Response = driver::RegResponse{"12", "3456"};
    registration.Warnings = {"отчёт не напечатан: Ошибка ККТ #500: нет бумаги в принтере"};
    EXPECT_EQ(outcomeText(registration),
              "Регистрация выполнена.\nФД: 12\nФП: 3456\n"
              "Предупреждение: отчёт не напечатан: Ошибка ККТ #500: нет бумаги в принтере");
    // Only the operation kind changes here, yet the headline changes with it, and it must equal
    // what `fnReplacedText` builds.
    registration.Operation = FiscalOperation::FnReplacement;
    EXPECT_EQ(documentText(registration), fnReplacedText({"12", "3456"}));
    EXPECT_EQ(documentText(registration), "ФН заменен!\nФД: 12\nФП: 3456");

    CloseFnOutcome closing;
    closing.Closed = driver::CloseFnResult{7, "99", ""};
    EXPECT_EQ(outcomeText(closing), "Фискальный архив закрыт.\nФД: 7\nФП: 99");

    ShiftClosingOutcome shift;
    shift.Closed = true;
    shift.ShiftNumber = 3;
    EXPECT_EQ(outcomeText(shift), "Смена закрыта.\nСмена: 3");
    shift.FdNumber = 8;
    shift.FpNumber = "1234";
    // The ФД and ФП lines appear only once they are set. Without them the shift text stops at the
    // shift number.
    EXPECT_EQ(outcomeText(shift), "Смена закрыта.\nСмена: 3\nФД: 8\nФП: 1234");

    RegistrationOutcome refused;
    refused.Failure = OperationFailure{"Ошибка регистрации", Error("Ошибка ККТ #20: смена открыта")};
    // A failed outcome has no document text, and `outcomeText` shows the error message alone,
    // without the failure's title.
    EXPECT_EQ(documentText(refused), "");
    EXPECT_EQ(outcomeText(refused), "Ошибка ККТ #20: смена открыта");
}

// The answer to each fiscal command is lost after the register got it (or
// before): the FN settles whether the document exists, and the command never
// goes out a second time.
TEST_F(FiscalOutcomes, LostAnswerIsSettledByTheFn) {
    // `AfterTheDocument` lets the register execute the command before the answer is dropped.
    // `BeforeIt` drops it unexecuted. `AndTheFnUnreadable` executes it and then also makes the
    // later FN status read fail.
    enum class Lost { AfterTheDocument, BeforeIt, AndTheFnUnreadable };
    struct Case {
        const char* name;
        Lost lost;
    } cases[] = {
        {"made", Lost::AfterTheDocument},
        {"not made", Lost::BeforeIt},
        {"FN unreadable afterwards", Lost::AndTheFnUnreadable},
    };
    // Every operation is tried with every kind of loss on the one register. Counts are taken as
    // baselines just before each run rather than assumed from a fresh state.
    for (const Operation& op : operations()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(op.name) + ": " + c.name);
            op.prepare(*dev, reg);
            const size_t documents = documentsOfType(op.info().documentType);
            const size_t sent = sentCount(op.info().commandStart);
            // The flag lives in a `shared_ptr` captured by value, so every copy of the twist sees
            // the same flag. Only the first matching command is lost, and the retry checks
            // afterwards go through.
            auto lostOnce = std::make_shared<bool>(false);
            loopback.setTwist([&, lostOnce](const std::string& command, const LoopbackRegister::Execute& execute) {
                if (command.rfind(op.info().commandStart, 0) == 0 && !*lostOnce) {
                    *lostOnce = true;
                    // Executing before returning empty makes the register create the document even
                    // though the driver never hears back.
                    if (c.lost != Lost::BeforeIt) (void)execute();
                    return std::string();  // the connection closes with nothing sent
                }
                // This fires only after the loss, and only in the unreadable case. The FN status
                // query before the command must still succeed, because without it the command is
                // not sent at all.
                if (*lostOnce && c.lost == Lost::AndTheFnUnreadable && command == "<GET INFO='F'/>") {
                    return std::string("<ERROR No='9'/>");
                }
                return execute();
            });
            const Seen done = op.run(*dev);
            // Removed before the checks and before the next iteration, because the twist captures
            // `op` and `c` by reference.
            loopback.setTwist(nullptr);

            // Exactly one more send: the driver must settle the loss by asking the FN, never by
            // repeating the fiscal command.
            EXPECT_EQ(sentCount(op.info().commandStart), sent + 1);
            const size_t made = c.lost == Lost::BeforeIt ? 0 : 1;
            EXPECT_EQ(documentsOfType(op.info().documentType), documents + made);
            switch (c.lost) {
                case Lost::AfterTheDocument: {
                    EXPECT_FALSE(done.failure) << done.failure->Err.message();
                    ASSERT_TRUE(done.made);
                    const sim::ArchiveDocument doc = reg.state().archive.back();
                    EXPECT_EQ(done.fd, std::to_string(doc.number));
                    EXPECT_EQ(done.fp, doc.fiscalSign);
                    ASSERT_FALSE(done.warnings.empty());
                    // A result of 0 from `rfind(..., 0)` means the warning starts with the text
                    // that the answer was not received.
                    EXPECT_EQ(done.warnings[0].rfind("ответ ККТ на команду не получен (", 0), 0u) << done.warnings[0];
                    EXPECT_NE(done.warnings[0].find("; документ № " + std::to_string(doc.number) + " найден в ФН"),
                              std::string::npos)
                        << done.warnings[0];
                    break;
                }
                case Lost::BeforeIt:
                    EXPECT_FALSE(done.made);
                    ASSERT_TRUE(done.failure);
                    // The FN was readable and showed no new document, so the failure is certain
                    // and the message invites a retry.
                    EXPECT_FALSE(done.failure->Uncertain);
                    EXPECT_EQ(
                        done.failure->Err.message().rfind("Документ не сделан: ответ ККТ на команду не получен (", 0),
                        0u)
                        << done.failure->Err.message();
                    EXPECT_NE(done.failure->Err.message().find("Операцию можно повторить."), std::string::npos);
                    break;
                case Lost::AndTheFnUnreadable:
                    EXPECT_FALSE(done.made);
                    ASSERT_TRUE(done.failure);
                    // The FN could not be read after the loss, so whether the document exists
                    // stays open and the failure is flagged uncertain.
                    EXPECT_TRUE(done.failure->Uncertain);
                    EXPECT_EQ(done.failure->Err.message().rfind("Неизвестно, сделан ли документ: ", 0), 0u)
                        << done.failure->Err.message();
                    EXPECT_NE(done.failure->Err.message().find("проверьте последний документ ККТ"), std::string::npos);
                    break;
            }
        }
    }
}

// Without the FN's last document number a lost answer could not be settled:
// the command is not sent at all.
TEST_F(FiscalOutcomes, NoCommandWithoutTheFnMark) {
    // Refuses the FN status read, which gives the last document number that a lost answer would be
    // settled against.
    reg.failCommands("<GET INFO='F'", 9);
    const Seen done = seen(runRegistration(*dev, filledRequest()));
    ASSERT_TRUE(done.failure);
    EXPECT_EQ(done.failure->Title, "Ошибка регистрации");
    EXPECT_EQ(done.failure->Err.message(),
              "Операция не выполнялась: не удалось прочитать номер последнего документа ФН: Ошибка ККТ #9: "
              "неизвестная ошибка");
    // The registration command never left, so there is nothing left to settle.
    EXPECT_EQ(sentCount("<REG "), 0u);
}

// The sign is the text inside the T1077 element, with spaces around it trimmed. It is empty when
// the element is absent.
TEST(FiscalSign, ReadFromTheDocumentsXml) {
    EXPECT_EQ(documentFiscalSign("<DOC TYPE='1'><T1040>1</T1040><T1077>3926456523</T1077></DOC>"), "3926456523");
    EXPECT_EQ(documentFiscalSign("<DOC><T1077> 12 </T1077></DOC>"), "12");
    EXPECT_EQ(documentFiscalSign("<DOC><T1040>1</T1040></DOC>"), "");
}

// Over the serial link the register falls silent instead: the port is
// reopened, and the FN tells that the registration was made, once.
TEST(FiscalOutcomesSerial, LostAnswerOnTheSerialLink) {
    sim::SimRegister reg;
    testsupport::SerialLinkDevice device(reg);
    // `start` and `Connect` return a truthy value on failure, so `ASSERT_FALSE` asserts that they
    // succeeded.
    ASSERT_FALSE(device.start());
    device.faults.loseAnswers("<REG ");
    driver::OrvekDriver dev(device.config(200));
    ASSERT_FALSE(dev.Connect());
    const RegistrationOutcome done = runRegistration(dev, filledRequest());
    // Faults are cleared before the checks, which read the register state.
    device.faults.clear();
    ASSERT_FALSE(done.Failure) << done.Failure->Err.message();
    ASSERT_TRUE(done.Response);
    // The register was just constructed, and the registration is expected to be its document 1.
    EXPECT_EQ(done.Response->FdNumber, "1");
    EXPECT_EQ(done.Response->FpNumber, reg.state().archive.back().fiscalSign);
    size_t sent = 0;
    // The same starts-with count as the fixture's, applied here to the serial device's command
    // log.
    for (const std::string& c : device.commands()) sent += c.rfind("<REG ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(sent, 1u);
    EXPECT_TRUE(done.Report);
}

}  // namespace
}  // namespace ts::app
